/*
 * Keeps the View > Shots keyframes, built from the current view's camera, written to and read from
 * shot files, and played back as a timed preview. Commands and their update handlers are bound on
 * the document parent frame and act on whichever view the document manager calls current. A
 * preview remembers the view it began in and a steady-clock start time. Each tick of the
 * idle-paced timer turns elapsed time into a shot, hands it to that view's run host and repaints.
 * The preview stops, giving the view its own camera back, when the view changes, a run starts or
 * time passes the last keyframe; the timer running is the only record that a preview is on.
 */
#include "app/ShotCommands.h"

#include <wx/filedlg.h>
#include <wx/msgdlg.h>

#include "app/CommandIds.h"
#include "app/OxvellView.h"
#include "base/WholeFile.h"

namespace oxv {

namespace {

// A wx wildcard string: description and pattern pairs split by bars, shared by the open and save
// dialogs.
constexpr const char* kShotFileFilter = "Shot files (*.txt;*.shots)|*.txt;*.shots|All files (*)|*";

}  // namespace

// The timer gets this handler and the preview command's id, so its ticks come back here as timer
// events with that id.
ShotCommands::ShotCommands(wxDocParentFrame& frame) : m_frame(frame), m_timer(this, cmd::kShotsPreview)
{
    m_timer.AttachIdleSource(&frame);
    frame.Bind(wxEVT_MENU, &ShotCommands::OnAddKeyframe, this, cmd::kShotsAddKeyframe);
    frame.Bind(wxEVT_MENU, &ShotCommands::OnSave, this, cmd::kShotsSave);
    frame.Bind(wxEVT_MENU, &ShotCommands::OnOpen, this, cmd::kShotsOpen);
    frame.Bind(wxEVT_MENU, &ShotCommands::OnPreview, this, cmd::kShotsPreview);
    frame.Bind(wxEVT_UPDATE_UI, &ShotCommands::OnUpdateAddKeyframe, this, cmd::kShotsAddKeyframe);
    frame.Bind(wxEVT_UPDATE_UI, &ShotCommands::OnUpdateSave, this, cmd::kShotsSave);
    frame.Bind(wxEVT_UPDATE_UI, &ShotCommands::OnUpdateOpen, this, cmd::kShotsOpen);
    frame.Bind(wxEVT_UPDATE_UI, &ShotCommands::OnUpdatePreview, this, cmd::kShotsPreview);
    Bind(wxEVT_TIMER, &ShotCommands::OnTick, this, cmd::kShotsPreview);
}

// The timer is stopped so that no tick is delivered to this handler after it is gone.
ShotCommands::~ShotCommands() { m_timer.Stop(); }

COxvellView* ShotCommands::CurrentView() const
{
    wxDocManager* manager = m_frame.GetDocumentManager();
    // wxDynamicCast gives null for a view of another class, so callers treat it like no view at
    // all.
    return manager ? wxDynamicCast(manager->GetCurrentView(), COxvellView) : nullptr;
}

// A playback run or the first-person flight owns the camera meanwhile.
bool ShotCommands::ViewIdle() const
{
    COxvellView* view = CurrentView();
    return view && view->Survey() && !view->Runner().Running();
}

bool ShotCommands::AddKeyframe()
{
    COxvellView* view = CurrentView();
    if (!view || m_shots.keys.size() >= kMaxShotKeys) return false;
    ShotKey key;
    // With the last key ending at 10 s, the new one gets 15 s; the first key is always at 0 s.
    key.seconds = m_shots.keys.empty() ? 0.0 : ShotsEnd(m_shots) + kShotKeyframeSpacingSeconds;
    // A key past the time limit is refused and the list stays as it was.
    if (key.seconds > kMaxShotSeconds) return false;
    // Only the orbit camera of the view's state is captured, not a shot view being previewed.
    key.view = ShotViewOfCamera(view->State().m_camera);
    m_shots.keys.push_back(key);
    return true;
}

bool ShotCommands::SaveTo(const std::string& path, std::string& error) const
{
    // On failure only the path is reported, since ReplaceFileWhole returns just a flag.
    if (ReplaceFileWhole(path, FormatCameraShots(m_shots))) return true;
    error = path + ": cannot be written";
    return false;
}

bool ShotCommands::OpenFrom(const std::string& path, std::string& error)
{
    CameraShots shots;
    // Read into a local so that a file that fails leaves the current keyframes untouched.
    if (!ReadCameraShotsFile(path, shots, error)) return false;
    m_shots = std::move(shots);
    return true;
}

bool ShotCommands::StartPreview()
{
    if (m_shots.keys.empty() || !ViewIdle()) return false;
    // Remembered so that later ticks can tell whether the current view is still this one.
    m_previewView = CurrentView();
    m_previewStart = std::chrono::steady_clock::now();
    // The first frame is drawn at once rather than one period later at the first tick.
    ShowPreviewAt(0.0);
    m_timer.Start(kShotPreviewPeriodMs);
    return true;
}

void ShotCommands::StopPreview()
{
    m_timer.Stop();
    // The view the preview began in, if it is still the current one: a
    // view that went away took its camera with it.
    COxvellView* view = CurrentView();
    if (view && view == m_previewView) {
        // Clearing the shot view makes the view draw from its own camera again.
        view->Runner().SetShotView(std::nullopt);
        view->RepaintNow();
    }
    m_previewView = nullptr;
}

void ShotCommands::ShowPreviewAt(double seconds)
{
    COxvellView* view = CurrentView();
    if (!view || view != m_previewView || m_shots.keys.empty()) return;
    view->Runner().SetShotView(ShotAt(m_shots, seconds));
    view->RepaintNow();
}

void ShotCommands::OnTick(wxTimerEvent&)
{
    // Real elapsed time, so a survey that draws slowly makes the preview skip frames instead of
    // running slow.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_previewStart).count();
    // Past the last keyframe, a run started meanwhile, or another view:
    // the preview ends.
    if (CurrentView() != m_previewView || !ViewIdle() || seconds > ShotsEnd(m_shots)) {
        StopPreview();
        return;
    }
    ShowPreviewAt(seconds);
}

// A refused keyframe needs no message: the list is simply unchanged.
void ShotCommands::OnAddKeyframe(wxCommandEvent&) { (void)AddKeyframe(); }

void ShotCommands::OnSave(wxCommandEvent&)
{
    wxFileDialog dialog(&m_frame, "Save Shots", wxEmptyString, "shots.txt", kShotFileFilter,
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK) return;
    std::string error;
    // The dialog's path is handed on as UTF-8.
    if (!SaveTo(std::string(dialog.GetPath().utf8_str()), error))
        wxMessageBox(wxString::FromUTF8(error), "Save Shots", wxOK | wxICON_ERROR, &m_frame);
}

void ShotCommands::OnOpen(wxCommandEvent&)
{
    wxFileDialog dialog(&m_frame, "Open Shots", wxEmptyString, wxEmptyString, kShotFileFilter,
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK) return;
    std::string error;
    if (!OpenFrom(std::string(dialog.GetPath().utf8_str()), error))
        wxMessageBox(wxString::FromUTF8(error), "Open Shots", wxOK | wxICON_ERROR, &m_frame);
}

void ShotCommands::OnPreview(wxCommandEvent&)
{
    if (Previewing())
        StopPreview();
    else
        (void)StartPreview();
}

void ShotCommands::OnUpdateAddKeyframe(wxUpdateUIEvent& event)
{
    // Adding stays off during a preview and once the key limit is reached.
    event.Enable(ViewIdle() && !Previewing() && m_shots.keys.size() < kMaxShotKeys);
}

void ShotCommands::OnUpdateSave(wxUpdateUIEvent& event) { event.Enable(!m_shots.keys.empty()); }

// Opening is off during a preview, since it would replace the shots the ticks read.
void ShotCommands::OnUpdateOpen(wxUpdateUIEvent& event) { event.Enable(!Previewing()); }

void ShotCommands::OnUpdatePreview(wxUpdateUIEvent& event)
{
    // The item stays enabled while previewing so the same command can switch the preview off, and
    // its check mark follows the timer.
    event.Enable(Previewing() || (!m_shots.keys.empty() && ViewIdle()));
    event.Check(Previewing());
}

}  // namespace oxv
