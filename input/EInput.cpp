// The input holder and the buffered mouse with its damping and clamps.
#include "input/EInput.h"

#include "base/CallNotes.h"
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "engine/FocusMgr.h"
#include "game/CBronie.h"
#include "game/CMainGame.h"
#include "input/CmdMgr.h"
#include "ui/CMenu.h"
#include "ui/Panel.h"


// Turns the mouse records buffered since the last tick into damped deltas, accumulated view angles
// and button states. Create has to succeed before Mouse::Init, which makes no device while the
// created flag is false. Poll then does the work on each tick until Release stops it. Buttons 0 to
// 2 are kept twice, in the mouse's own stats and in the state table of CmdMgr, through which the
// bindings see them.
class EInput EInput;
class Mouse Mouse;

void EInput::Create() {
    m_bCreated = plat::VideoReady();
    if (!m_bCreated) WriteLog("Could not create Direct Input main object!");
}

Mouse::Mouse() = default;
Mouse::~Mouse() = default;

void Mouse::Reset() {
    Release();
    m_bAcquired = false;
    m_hWnd = nullptr;
    m_Current = MouseStats();
    m_Saved = MouseStats();
    m_Records.clear();
}

void Mouse::Init(plat::WindowHandle window) {
    NoteCall("Mouse::Init");
    m_hWnd = window;
    Release();
    if (!EInput.Exists()) return;
    auto device = std::make_unique<plat::MouseDevice>();
    // The device stays local until its buffer is set, so a failure leaves m_pDevice null, as
    // Release left it.
    if (!device->SetBufferSize(kBufferSize)) return;
    m_pDevice = std::move(device);
    // Acquiring waits for the focus; Poll asks again until it is there.
    m_pDevice->Acquire();
    plat::StartInputTick(kTickMilliseconds);
    m_bAcquired = true;
}

void Mouse::Release() {
    NoteCall("Mouse::Release");
    plat::StopInputTick();
    if (m_pDevice) m_pDevice->Unacquire();
    m_pDevice.reset();
    m_bAcquired = false;
    for (uint8_t& b : m_Current.buttons) b = 0;
    // Only the current stats are zeroed. m_Saved keeps its angles, so RestoreStats can bring them
    // back after a new Init.
    m_Current.yaw = m_Current.pitch = m_Current.wheel = 0.0;
    m_Current.dX = m_Current.dY = m_Current.dZ = 0.0;
}

void Mouse::ReleaseButtons() {
    for (uint8_t& b : m_Current.buttons) b = 0;
    for (int i = 0; i < 3; ++i) CmdMgr.m_KeyStates[CmdMgr::kFirstMouseState + i] = 0;
}

void Mouse::Poll() {
    if (!m_bAcquired || !FocusMgr.m_bOnFocus) return;
    class GameSettings& gs = GameSettings;
    // The clamp is written back to the settings, so a sensitivity of zero or less can neither
    // freeze nor reverse the view.
    if (gs.m_fMouseSensitivity < kMinSensitivity) gs.m_fMouseSensitivity = kMinSensitivity;
    m_Current.dX = m_Current.dY = m_Current.dZ = 0.0;
    if (!m_pDevice) return;

    m_Records.resize(kBufferSize);
    size_t count = 0;
    plat::InputResult result = m_pDevice->GetData(m_Records.data(), m_Records.size(), count);
    if (result != plat::InputResult::Ok) {
        // The tick's events are dropped (an overflow too: some were lost). The
        // platform answers an acquire at once, so one try per tick is enough;
        // a device that lost its input also lets its buttons go.
        if (!plat::InputSucceeded(result)) {
            ReleaseButtons();
            m_pDevice->Acquire();
        }
        return;
    }

    const bool menu = Menu.IsOn();
    // The records were already taken from the buffer, so movement made during these first frames
    // is lost, not saved up.
    if (!menu && MainGame.WorldFrame() < kFirstInputFrame) {
        ReleaseButtons();
        return;
    }

    // Aiming in and looking through a scope slow the view down.
    const double aim = Bronie.m_fAimBlend;
    const double zoom = (Panel.IsSniperScope() || Panel.IsZoomScope()) ? 2.0 : 0.0;
    // With full aim (1.0), no scope and a Y speed of 2, a count of 30 on both axes gives dX 30 / 3
    // = 10 and dY 60 / 3 = 20.
    const double ySpeed = (!menu && gs.Difficulty < 1) ? 1.0 : 2.0;
    const double yAim = menu ? 0.0 : 2.0 * aim;
    const bool invert =
        gs.m_bInvertMouse && !menu && !MainGame.IsLevelEndActive() && !MainGame.IsChapterChoiceActive();

    for (size_t i = 0; i < count; ++i) {
        const plat::MouseRecord& r = m_Records[i];
        const double value = r.data;
        switch (r.object) {
        case plat::MouseObject::X:
            m_Current.dX += value / (1.0 + 2.0 * aim + zoom);
            break;
        case plat::MouseObject::Y: {
            double change = ySpeed * value / (1.0 + yAim + zoom);
            m_Current.dY += invert ? -change : change;
            break;
        }
        case plat::MouseObject::Z:
            m_Current.dZ += value;
            break;
        case plat::MouseObject::Button0:
        case plat::MouseObject::Button1:
        case plat::MouseObject::Button2: {
            int button = int(r.object) - int(plat::MouseObject::Button0);
            uint8_t down = (r.data & plat::kMouseButtonDown) ? 1 : 0;
            m_Current.buttons[button] = down;
            CmdMgr.m_KeyStates[CmdMgr::kFirstMouseState + button] = down;
            break;
        }
        case plat::MouseObject::Button3:
            m_Current.buttons[3] = (r.data & plat::kMouseButtonDown) ? 1 : 0;
            break;
        }
    }

    // A sensitivity of 1 turns a dY of 20 into 0.2 radians of pitch.
    const double k = double(gs.m_fMouseSensitivity) * 0.01;
    m_Current.yaw += k * m_Current.dX;
    m_Current.pitch += k * m_Current.dY;
    m_Current.wheel += k * m_Current.dZ;
    // In the menu the same sums run without a limit; a pitch beyond it is pulled back by the next
    // poll that gets this far outside the menu.
    if (!menu) {
        if (m_Current.pitch > kPitchLimit) m_Current.pitch = kPitchLimit;
        if (m_Current.pitch < -kPitchLimit) m_Current.pitch = -kPitchLimit;
    }
}
