// Keyboard state and buffered mouse fed from the event stream.
#include "platform/Input.h"

#include "platform/Clock.h"
#include "platform/Keys.h"
#include "platform/Log.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace plat {

// Turns the event stream into a table of key states and a queue of records for each mouse.
// FeedInputEvent passes events to the single InputDevices; its key table serves every keyboard,
// while mouse events are pushed to each acquired mouse. Devices enter its lists when constructed
// and leave when destroyed, so the bare pointers stay valid. A device must be acquired before it
// gives data; losing focus releases it and regaining focus takes it back. Nothing here locks, so
// feeding and reading belong on one thread.
struct InputDevices {
    bool focused = true;
    uint8_t keys[kKeyboardStateSize] = {};
    uint32_t sequence = 0;
    bool holdingPointer = false;
    bool toldPointerHold = false;
    std::vector<KeyboardDevice*> keyboards;
    std::vector<MouseDevice*> mice;

    // Built on first use, so a device constructed during static initialisation finds it ready, and
    // it is destroyed after that device.
    static InputDevices& Get() {
        static InputDevices devices;
        return devices;
    }

    // The pointer is held (hidden, relative counts) while any mouse is acquired.
    void UpdatePointerHold() {
        bool want = std::any_of(mice.begin(), mice.end(), [](const MouseDevice* m) { return m->m_acquired; });
        // SDL is called only when the answer changes: a second acquired mouse makes no call, nor
        // does releasing one of two.
        if (want == holdingPointer) return;
        holdingPointer = want;
        if (!VideoReady()) return;
        if (SDL_SetRelativeMouseMode(want ? SDL_TRUE : SDL_FALSE) != 0 && want && !toldPointerHold) {
            // The offscreen driver has no pointer to hold; the counts still
            // come. Said once: the mouse is taken again after every focus loss.
            toldPointerHold = true;
            std::string line = "The mouse pointer cannot be held: ";
            line += SDL_GetError();
            LogLine(line);
        }
    }

    void LoseFocus() {
        focused = false;
        // The release of a key held now may go to another program, and the key would then seem
        // down for good.
        std::memset(keys, 0, sizeof keys);
        for (KeyboardDevice* k : keyboards) {
            if (!k->m_acquired) continue;
            k->m_acquired = false;
            // Tells a device that focus loss let go from one its owner released; GainFocus takes
            // back only the former.
            k->m_lost = true;
        }
        for (MouseDevice* m : mice) {
            if (!m->m_acquired) continue;
            m->m_acquired = false;
            m->m_lost = true;
            // Movement from before the loss must not come out once the mouse is taken back.
            m->m_records.clear();
            m->m_overflow = false;
        }
        // Has to follow the loop: with no mouse acquired any more, the pointer is let go.
        UpdatePointerHold();
    }

    void GainFocus() {
        focused = true;
        // Nothing re-acquires the keyboard after a focus loss that kept the
        // graphics device, so the devices the loss let go are taken again.
        for (KeyboardDevice* k : keyboards)
            if (k->m_lost) {
                k->m_lost = false;
                k->m_acquired = true;
            }
        for (MouseDevice* m : mice)
            if (m->m_lost) {
                m->m_lost = false;
                m->m_acquired = true;
            }
        UpdatePointerHold();
    }

    void Feed(const Event& e) {
        switch (e.kind) {
        case EventKind::KeyDown:
        case EventKind::KeyUp:
            // A scancode that maps to 0 has no entry in the table, so its event is dropped.
            if (int dik = DikFromScancode(e.scancode))
                keys[dik] = e.kind == EventKind::KeyDown ? kKeyDownBit : 0;
            break;
        case EventKind::FocusLost:
            LoseFocus();
            break;
        case EventKind::FocusGained:
            GainFocus();
            break;
        case EventKind::MouseMotion:
            for (MouseDevice* m : mice) {
                if (!m->m_acquired) continue;
                // A diagonal move makes two records, X before Y; an axis that did not move makes
                // none.
                if (e.dx) m->Push(MouseObject::X, e.dx);
                if (e.dy) m->Push(MouseObject::Y, e.dy);
            }
            break;
        case EventKind::MouseWheel:
            if (e.wheel)
                for (MouseDevice* m : mice)
                    if (m->m_acquired) m->Push(MouseObject::Z, e.wheel * kWheelDelta);
            break;
        case EventKind::MouseButtonDown:
        case EventKind::MouseButtonUp:
            if (e.button >= 0 && e.button <= 3) {
                // Counts on the button values of MouseObject being consecutive: button 2 becomes
                // Button0 + 2.
                auto object = MouseObject(int(MouseObject::Button0) + e.button);
                int32_t data = e.kind == EventKind::MouseButtonDown ? kMouseButtonDown : 0;
                for (MouseDevice* m : mice)
                    if (m->m_acquired) m->Push(object, data);
            }
            break;
        default:
            break;
        }
    }
};

namespace {
InputDevices& Devices() { return InputDevices::Get(); }
} // namespace

bool InputHasFocus() { return Devices().focused; }

void FeedInputEvent(const Event& e) { Devices().Feed(e); }

void ResetInput() {
    InputDevices& d = Devices();
    // Only the keys, the focus and the pointer flag start afresh. Devices stay registered and keep
    // their acquired state, and mice their waiting records.
    std::memset(d.keys, 0, sizeof d.keys);
    d.focused = true;
    d.holdingPointer = false;   // a new video start begins with a free pointer
}

// ---- Keyboard ----------------------------------------------------------------

KeyboardDevice::KeyboardDevice() { Devices().keyboards.push_back(this); }

KeyboardDevice::~KeyboardDevice() {
    auto& list = Devices().keyboards;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

InputResult KeyboardDevice::Acquire() {
    if (m_acquired) return InputResult::Ok;
    // A refusal here does not set m_lost, so regaining focus will not acquire a device on that
    // account; the caller has to ask again.
    if (!Devices().focused) return InputResult::OtherAppHasPriority;
    m_acquired = true;
    m_lost = false;
    return InputResult::Ok;
}

void KeyboardDevice::Unacquire() {
    m_acquired = false;
    // Without this, GainFocus would take back a keyboard its owner gave up while focus was away.
    m_lost = false;
}

InputResult KeyboardDevice::GetState(uint8_t (&state)[kKeyboardStateSize]) {
    if (!m_acquired) {
        // A caller that ignores the result sees no key down rather than old contents.
        std::memset(state, 0, sizeof state);
        return m_lost ? InputResult::InputLost : InputResult::NotAcquired;
    }
    // The table is kept up to date whether or not a keyboard is acquired, so a key already held
    // shows at the first read.
    std::memcpy(state, Devices().keys, sizeof state);
    return InputResult::Ok;
}

// ---- Mouse -------------------------------------------------------------------

MouseDevice::MouseDevice() { Devices().mice.push_back(this); }

MouseDevice::~MouseDevice() {
    InputDevices& d = Devices();
    d.mice.erase(std::remove(d.mice.begin(), d.mice.end(), this), d.mice.end());
    // Comes after the removal, or this mouse, perhaps still marked acquired, would keep the
    // pointer held.
    d.UpdatePointerHold();
}

bool MouseDevice::SetBufferSize(size_t records) {
    // The size can change only while the mouse is released, and a refused size leaves the old one
    // in force.
    if (m_acquired || records == 0 || records > kMaxMouseBufferSize) return false;
    m_capacity = records;
    return true;
}

InputResult MouseDevice::Acquire() {
    if (m_acquired) return InputResult::Ok;
    InputDevices& d = Devices();
    if (!d.focused) return InputResult::OtherAppHasPriority;
    m_acquired = true;
    m_lost = false;
    d.UpdatePointerHold();
    return InputResult::Ok;
}

void MouseDevice::Unacquire() {
    m_acquired = false;
    m_lost = false;
    Flush();
    Devices().UpdatePointerHold();
}

void MouseDevice::Push(MouseObject object, int32_t data) {
    // The number is taken before the space check, so a dropped record leaves a gap. With room for
    // 2, pushes 1, 2 and 3 keep 1 and 2. All mice share the counter, which orders records between
    // them.
    uint32_t sequence = ++Devices().sequence;
    if (m_records.size() >= m_capacity) {
        m_overflow = true;
        return;
    }
    MouseRecord r;
    r.object = object;
    r.data = data;
    r.timeStamp = Milliseconds();
    r.sequence = sequence;
    m_records.push_back(r);
}

InputResult MouseDevice::GetData(MouseRecord* out, size_t capacity, size_t& count) {
    count = 0;
    if (!m_acquired) {
        return m_lost ? InputResult::InputLost : InputResult::NotAcquired;
    }
    while (count < capacity && !m_records.empty()) {
        out[count++] = m_records.front();
        m_records.pop_front();
    }
    bool overflow = m_overflow;
    // An overflow is reported once, by the next read. The records handed out with it are valid;
    // the newer ones were dropped.
    m_overflow = false;
    return overflow ? InputResult::BufferOverflow : InputResult::Ok;
}

InputResult MouseDevice::GetData(std::vector<MouseRecord>& out) {
    // Makes room for everything waiting, so one call empties the queue. If the mouse is not
    // acquired, count stays 0 and out ends empty.
    out.resize(m_records.size());
    size_t count = 0;
    InputResult r = GetData(out.data(), out.size(), count);
    out.resize(count);
    return r;
}

void MouseDevice::Flush() {
    m_records.clear();
    m_overflow = false;
}

} // namespace plat
