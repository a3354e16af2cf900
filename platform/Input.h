// The system keyboard and mouse as the game reads them: a polled keyboard
// state of 256 scan-code bytes and a buffered relative mouse. Both follow the
// event stream: every event plat::PeekEvent hands out (from SDL or injected)
// passes through FeedInputEvent first, so a test drives them with InjectEvent.
//
// Acquire and Unacquire work as exclusive foreground devices do: acquiring
// needs the window to have the focus, an acquired mouse holds the pointer
// (SDL's relative mode), and losing the focus lets both devices go, clears
// every key and empties the mouse buffer. Reads report the loss until the
// focus comes back; then the devices that the loss let go are taken again.
//
// Everything here runs on the thread that pumps events (the main thread).
#pragma once
#include "platform/Window.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace plat {

enum class InputResult : uint8_t {
    Ok,
    BufferOverflow,        // records were read, but some arrived while the buffer was full and were lost
    InputLost,             // the focus went away and let the device go; it comes back with the focus
    NotAcquired,           // the device is not acquired
    OtherAppHasPriority,   // acquiring was refused: the program's window has no focus
};

// Ok and BufferOverflow deliver data; the others deliver none.
constexpr bool InputSucceeded(InputResult r) {
    return r == InputResult::Ok || r == InputResult::BufferOverflow;
}

// Whether the program's window has the input focus, as the event stream says
// (true until the first focus-lost event).
bool InputHasFocus();

// Takes one event into the input state. PeekEvent calls it for every event it
// hands out; nothing else needs to.
void FeedInputEvent(const Event& event);

// Forgets the keys that are down and takes the focus as present. For the end
// of the video system and for tests.
void ResetInput();

// ---- Keyboard ----------------------------------------------------------------

constexpr int kKeyboardStateSize = 256;   // one byte per scan-code number (Keys.h)
constexpr uint8_t kKeyDownBit = 0x80;      // the byte of a key that is down

class KeyboardDevice {
public:
    KeyboardDevice();
    ~KeyboardDevice();
    KeyboardDevice(const KeyboardDevice&) = delete;
    KeyboardDevice& operator=(const KeyboardDevice&) = delete;

    InputResult Acquire();            // Ok also when already acquired
    void Unacquire();
    bool IsAcquired() const { return m_acquired; }

    // Fills every byte: kKeyDownBit for a key that is down, else 0. When the
    // read fails (not acquired, input lost) every byte is 0, so a caller that
    // copies the state after a failure releases all keys.
    InputResult GetState(uint8_t (&state)[kKeyboardStateSize]);

private:
    friend struct InputDevices;
    bool m_acquired = false;
    bool m_lost = false;   // let go by a focus loss; reported once, taken again on focus
};

// ---- Mouse -------------------------------------------------------------------

enum class MouseObject : uint8_t { X, Y, Z, Button0, Button1, Button2, Button3 };

struct MouseRecord {
    MouseObject object = MouseObject::X;
    int32_t data = 0;        // axes: relative counts; buttons: kMouseButtonDown or 0
    uint32_t timeStamp = 0;  // plat::Milliseconds() when the event was taken
    uint32_t sequence = 0;   // rises by one for each record of every device
};

constexpr uint8_t kMouseButtonDown = 0x80;       // a button record's data when pressed
constexpr int32_t kWheelDelta = 120;             // Z counts of one wheel step
constexpr size_t kDefaultMouseBufferSize = 1024; // records a mouse keeps between reads
constexpr size_t kMaxMouseBufferSize = 65536;

// Buttons: 0 left, 1 right, 2 middle, 3 the first extra button; others are
// not reported. Axis X grows to the right, Y towards the user, Z with the
// wheel turned away from the user. Records are kept only while acquired.
class MouseDevice {
public:
    MouseDevice();
    ~MouseDevice();
    MouseDevice(const MouseDevice&) = delete;
    MouseDevice& operator=(const MouseDevice&) = delete;

    // Refused (false) while acquired, and for 0 or more than kMaxMouseBufferSize.
    bool SetBufferSize(size_t records);
    size_t BufferSize() const { return m_capacity; }

    InputResult Acquire();            // holds the pointer (relative mode)
    void Unacquire();                 // also drops what is buffered
    bool IsAcquired() const { return m_acquired; }

    // Moves up to `capacity` records, oldest first, into `out`; `count` is how
    // many. Records that do not fit stay for the next read. BufferOverflow says
    // that records were lost since the last read (the newest ones: a full
    // buffer takes nothing more).
    InputResult GetData(MouseRecord* out, size_t capacity, size_t& count);
    InputResult GetData(std::vector<MouseRecord>& out);   // everything buffered

    // Drops every buffered record and the overflow mark.
    void Flush();
    size_t Pending() const { return m_records.size(); }

private:
    friend struct InputDevices;
    void Push(MouseObject object, int32_t data);

    bool m_acquired = false;
    bool m_lost = false;
    bool m_overflow = false;
    size_t m_capacity = kDefaultMouseBufferSize;
    std::deque<MouseRecord> m_records;    // oldest first
};

} // namespace plat
