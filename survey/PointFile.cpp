/*
 * Reads the point file header from raw bytes and checks an image before it is used in place.
 * PointImageProblem runs its checks in order, from size and magic through the header and channels
 * to the record count against the bytes present, and returns the first failure as text for the
 * user. PointImage decodes the header once when built and derives the record pointer and record
 * size that its accessors use.
 */
#include "survey/PointFile.h"

#include <utility>

#include "base/NumberText.h"

namespace oxv {

// Each field is read with LoadUnaligned at its fixed offset, so the caller must supply at least
// kPointHeaderSize bytes; channel indices are single signed bytes, and a negative one means the
// channel is absent.
PointHeader PointHeader::Decode(const uint8_t* data)
{
    PointHeader h;
    h.magic = LoadUnaligned<uint32_t>(data);
    h.recordCount = LoadUnaligned<int32_t>(data + header::kRecordCount);
    h.stride = LoadUnaligned<int32_t>(data + header::kStride);
    h.channels.xyz = static_cast<int8_t>(data[header::kXyz]);
    h.channels.origin = static_cast<int8_t>(data[header::kOrigin]);
    h.channels.color = static_cast<int8_t>(data[header::kColor]);
    h.channels.amplitude = static_cast<int8_t>(data[header::kAmplitude]);
    h.channels.time = static_cast<int8_t>(data[header::kTime]);
    h.channels.pose = static_cast<int8_t>(data[header::kPose]);
    h.origin.latitude = LoadUnaligned<double>(data + header::kLatitude);
    h.origin.longitude = LoadUnaligned<double>(data + header::kLongitude);
    h.origin.height = LoadUnaligned<double>(data + header::kHeight);
    return h;
}

namespace {

bool ChannelFits(int8_t index, int words, int32_t stride)
{
    // An absent channel always fits; otherwise its last word must lie inside the record, summed in
    // 64 bits. Example: pose at word 10 with 6 words needs a stride of at least 16.
    return index < 0 || static_cast<int64_t>(index) + words <= stride;
}

// The first four bytes in file order, as a hex dump shows them: printed as
// one number they read like the very magic a big-endian writer meant.
std::string FirstBytesText(const uint8_t* data)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (size_t i = 0; i < 4; ++i) {
        if (i > 0) text += ' ';
        text += kHex[data[i] >> 4];
        text += kHex[data[i] & 15];
    }
    return text;
}

struct ChannelExtent {
    const char* name;
    int8_t index;
    int words;
};

std::string ChannelProblem(const PointHeader& h)
{
    const ChannelLayout& c = h.channels;
    const ChannelExtent channels[] = {
        {"xyz", c.xyz, kXyzWords},          {"origin", c.origin, kOriginWords},
        {"colour", c.color, kColorWords}, {"amplitude", c.amplitude, kAmplitudeWords},
        {"time", c.time, kTimeWords},       {"pose", c.pose, kPoseWords},
    };
    for (const ChannelExtent& channel : channels) {
        if (ChannelFits(channel.index, channel.words, h.stride)) continue;
        // Only the first channel that does not fit is reported, in the array's order.
        return std::string("the ") + channel.name + " channel (word " + std::to_string(channel.index) + ", " +
               std::to_string(channel.words) + (channel.words == 1 ? " word" : " words") + ") does not fit a record of " +
               std::to_string(h.stride) + (h.stride == 1 ? " word" : " words");
    }
    return {};
}

}  // namespace

bool IsWellFormedPointImage(const uint8_t* data, size_t size)
{
    return PointImageProblem(data, size).empty();
}

std::string PointImageProblem(const uint8_t* data, size_t size)
{
    // Each check relies on the ones before it: the magic is read only once 4 bytes are known to be
    // there, and Decode only after the full header is.
    if (size == 0) return "not a point file (empty)";
    if (size < 4) return "not a point file (" + std::to_string(size) + (size == 1 ? " byte)" : " bytes)");
    if (LoadUnaligned<uint32_t>(data) != kPointFileMagic) return "not a point file (first bytes " + FirstBytesText(data) + ")";
    if (size < kPointHeaderSize)
        return "truncated: " + GroupedDigits(size) + " of at least " + GroupedDigits(kPointHeaderSize) + " bytes (the header)";
    const PointHeader h = PointHeader::Decode(data);
    if (h.channels.xyz < 0) return "no xyz channel";
    // A zero or negative count is an empty survey, accepted without looking at the stride or the
    // channels.
    if (h.recordCount <= 0) return {};
    if (h.stride <= 0) return "a record of " + std::to_string(h.stride) + " words";
    if (std::string channel = ChannelProblem(h); !channel.empty()) return channel;
    // Dividing the available bytes by the record size avoids multiplying by the count; recordBytes
    // is at least 4 here because the stride is positive. Example: stride 8 gives 32-byte records,
    // so 3,200 bytes after the header hold 100 records: a count of 100 passes and 101 fails.
    const uint64_t recordBytes = 4 * static_cast<uint64_t>(h.stride);
    const uint64_t available = size - kPointHeaderSize;
    if (static_cast<uint64_t>(h.recordCount) <= available / recordBytes) return {};
    // The full size is worked out, in 64 bits, only for the message.
    const uint64_t needed = kPointHeaderSize + recordBytes * static_cast<uint64_t>(h.recordCount);
    return "truncated: " + GroupedDigits(size) + " of " + GroupedDigits(needed) + " bytes";
}

// m_block is declared before m_data and m_size, so it has been moved in before Data() and Size()
// are read from it.
PointImage::PointImage(ImageBlock block) : m_block(std::move(block)), m_data(m_block.Data()), m_size(m_block.Size())
{
    DecodeHeader();
}

PointImage::PointImage(const uint8_t* data, size_t size) : m_data(data), m_size(size)
{
    DecodeHeader();
}

void PointImage::DecodeHeader()
{
    m_header = PointHeader::Decode(m_data);
    m_records = m_data + kPointHeaderSize;
    // In a well-formed image a non-positive stride comes only with no records, so a record size of
    // 0 is never used to address one.
    m_recordBytes = m_header.stride > 0 ? 4 * static_cast<size_t>(m_header.stride) : 0;
}

}  // namespace oxv
