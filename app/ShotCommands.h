#pragma once

// View > Shots: the producer's keyframes built from the view's own camera,
// saved to and opened from a shot file (the one `oxvtool record --shots`
// takes), and previewed in the window: the picture moves through the shots
// in real time while the orbit camera stays where it was.

#include <chrono>
#include <string>

#include <wx/docview.h>

#include "app/IdlePacedTimer.h"

#include "camera/CameraShots.h"

class COxvellView;

namespace oxv {

// A new keyframe comes this long after the one before (the first at 0 s);
// the file gives other times.
inline constexpr double kShotKeyframeSpacingSeconds = 5.0;
inline constexpr int kShotPreviewPeriodMs = 40;

class ShotCommands final : public wxEvtHandler {
public:
    // Binds its commands on `frame`, whose current view they act on.
    explicit ShotCommands(wxDocParentFrame& frame);
    ~ShotCommands() override;
    ShotCommands(const ShotCommands&) = delete;
    ShotCommands& operator=(const ShotCommands&) = delete;

    [[nodiscard]] const CameraShots& Shots() const { return m_shots; }
    // The current view's camera as the next keyframe; false without a view
    // or with the keyframes full.
    [[nodiscard]] bool AddKeyframe();
    // The file written whole or not at all; false with the reason.
    [[nodiscard]] bool SaveTo(const std::string& path, std::string& error) const;
    // The shots replaced by the file's, when it reads; false with the reason.
    [[nodiscard]] bool OpenFrom(const std::string& path, std::string& error);
    // Starts the preview from 0 s; false when there is nothing to preview.
    [[nodiscard]] bool StartPreview();
    // The view back to its own camera, repainted.
    void StopPreview();
    [[nodiscard]] bool Previewing() const { return m_timer.IsRunning(); }
    // One preview frame at `seconds` of the shots (what a tick draws).
    void ShowPreviewAt(double seconds);

private:
    COxvellView* CurrentView() const;
    [[nodiscard]] bool ViewIdle() const;
    void OnAddKeyframe(wxCommandEvent& event);
    void OnSave(wxCommandEvent& event);
    void OnOpen(wxCommandEvent& event);
    void OnPreview(wxCommandEvent& event);
    void OnUpdateAddKeyframe(wxUpdateUIEvent& event);
    void OnUpdateSave(wxUpdateUIEvent& event);
    void OnUpdateOpen(wxUpdateUIEvent& event);
    void OnUpdatePreview(wxUpdateUIEvent& event);
    void OnTick(wxTimerEvent& event);

    wxDocParentFrame& m_frame;
    CameraShots m_shots;
    // Paced on the frame's idle events: a survey slower to draw than the
    // period leaves the menus their turn.
    IdlePacedTimer m_timer;
    std::chrono::steady_clock::time_point m_previewStart;
    COxvellView* m_previewView = nullptr;
};

}  // namespace oxv
