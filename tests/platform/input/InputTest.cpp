// Keyboard state and buffered mouse driven by injected events.
#include "platform/Input.h"
#include "platform/Keys.h"
#include "platform/Window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

using plat::InputResult;
using plat::MouseObject;

// For events that need no more than their kind, here the two focus changes.
void Inject(plat::EventKind kind) {
    plat::Event e;
    e.kind = kind;
    plat::InjectEvent(e);
}

// Only the scancode is filled in, so the keyboard state has to follow from the key's place and not
// from a key code.
void InjectKey(SDL_Scancode sc, bool down) {
    plat::Event e;
    e.kind = down ? plat::EventKind::KeyDown : plat::EventKind::KeyUp;
    e.scancode = sc;
    plat::InjectEvent(e);
}

void InjectMotion(int dx, int dy) {
    plat::Event e;
    e.kind = plat::EventKind::MouseMotion;
    e.dx = dx;
    e.dy = dy;
    plat::InjectEvent(e);
}

// Buttons count from 0, so button 0 comes back as MouseObject::Button0.
void InjectButton(int button, bool down) {
    plat::Event e;
    e.kind = down ? plat::EventKind::MouseButtonDown : plat::EventKind::MouseButtonUp;
    e.button = button;
    plat::InjectEvent(e);
}

// The sign gives the direction. One step is read back from the device as 120 units, so -2 becomes
// -240.
void InjectWheel(int steps) {
    plat::Event e;
    e.kind = plat::EventKind::MouseWheel;
    e.wheel = steps;
    plat::InjectEvent(e);
}

// The loop's part: take every event, as the main loop does between ticks.
void Pump() {
    // The events taken here are thrown away; the tests look only at what the devices hold
    // afterwards. They therefore pump between injecting and reading.
    plat::Event e;
    while (plat::PeekEvent(e)) {}
}

// Walks the state in rising number order, so expected lists must be sorted by number too: W 17,
// left shift 42, right control 157. Only the down bit is looked at, so a byte of 0xFF counts as
// down as well.
std::vector<int> DownKeys(const uint8_t (&state)[plat::kKeyboardStateSize]) {
    std::vector<int> down;
    for (int i = 0; i < plat::kKeyboardStateSize; ++i)
        if (state[i] & plat::kKeyDownBit) down.push_back(i);
    return down;
}

// The event queue, the focus and the key state belong to the platform layer, not to a device, so
// they outlive a single test. Both ends of a test drain the queue before the reset; the other way
// round, a leftover event could change the state just cleared.
class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        Pump();
        plat::ResetInput();
    }
    void TearDown() override {
        // Some tests can end with the focus away, and an early ASSERT can leave it so; the next
        // test needs it back to acquire anything.
        Inject(plat::EventKind::FocusGained);
        Pump();
        plat::ResetInput();
    }
    uint8_t state[plat::kKeyboardStateSize] = {};
};

TEST_F(InputTest, KeyStateFollowsKeyEvents) {
    plat::KeyboardDevice keyboard;
    ASSERT_EQ(keyboard.Acquire(), InputResult::Ok);
    InjectKey(SDL_SCANCODE_W, true);
    InjectKey(SDL_SCANCODE_LSHIFT, true);
    InjectKey(SDL_SCANCODE_RCTRL, true);
    InjectKey(SDL_SCANCODE_F24, true);   // no number: ignored
    Pump();
    ASSERT_EQ(keyboard.GetState(state), InputResult::Ok);
    EXPECT_EQ(DownKeys(state), (std::vector<int>{plat::DIK_W, plat::DIK_LSHIFT, plat::DIK_RCONTROL}));
    // DownKeys masks the byte, so this checks that a pressed key holds exactly the down bit and
    // nothing else.
    EXPECT_EQ(state[plat::DIK_W], plat::kKeyDownBit);

    InjectKey(SDL_SCANCODE_W, false);
    Pump();
    ASSERT_EQ(keyboard.GetState(state), InputResult::Ok);
    EXPECT_EQ(DownKeys(state), (std::vector<int>{plat::DIK_LSHIFT, plat::DIK_RCONTROL}));
}

TEST_F(InputTest, KeyStateIsReadOnlyWhileAcquired) {
    plat::KeyboardDevice keyboard;
    // Pressed while no device is acquired: the key state is tracked all the same, and acquiring
    // only decides whether it may be read.
    InjectKey(SDL_SCANCODE_A, true);
    Pump();
    // Every key now looks pressed, so an empty list after the failed read proves that GetState
    // cleared the buffer and did not just leave it alone.
    std::fill(std::begin(state), std::end(state), uint8_t(0xFF));
    EXPECT_EQ(keyboard.GetState(state), InputResult::NotAcquired);
    EXPECT_TRUE(DownKeys(state).empty()) << "a failed read must release every key";

    // A key held before the keyboard was taken reads as down, as on the device.
    ASSERT_EQ(keyboard.Acquire(), InputResult::Ok);
    EXPECT_EQ(keyboard.GetState(state), InputResult::Ok);
    EXPECT_EQ(DownKeys(state), std::vector<int>{plat::DIK_A});
    keyboard.Unacquire();
    EXPECT_EQ(keyboard.GetState(state), InputResult::NotAcquired);
}

TEST_F(InputTest, FocusLossReleasesEveryKey) {
    plat::KeyboardDevice keyboard;
    ASSERT_EQ(keyboard.Acquire(), InputResult::Ok);
    InjectKey(SDL_SCANCODE_W, true);
    InjectKey(SDL_SCANCODE_SPACE, true);
    Pump();
    ASSERT_EQ(keyboard.GetState(state), InputResult::Ok);
    ASSERT_EQ(DownKeys(state).size(), 2u);

    Inject(plat::EventKind::FocusLost);   // no key-up ever comes for W and Space
    Pump();
    EXPECT_FALSE(plat::InputHasFocus());
    EXPECT_FALSE(keyboard.IsAcquired());
    std::fill(std::begin(state), std::end(state), uint8_t(0xFF));
    // InputLost, not NotAcquired: the device tells a keyboard taken away by the focus from one
    // that was let go by its owner.
    EXPECT_EQ(keyboard.GetState(state), InputResult::InputLost);
    EXPECT_TRUE(DownKeys(state).empty());
    EXPECT_EQ(keyboard.Acquire(), InputResult::OtherAppHasPriority);

    // There is no call to Acquire after this; the device takes the keyboard again by itself
    // because it held it when the focus went.
    Inject(plat::EventKind::FocusGained);
    Pump();
    EXPECT_TRUE(keyboard.IsAcquired()) << "the keyboard comes back with the focus";
    ASSERT_EQ(keyboard.GetState(state), InputResult::Ok);
    EXPECT_TRUE(DownKeys(state).empty()) << "keys held when the focus went stay released";
}

TEST_F(InputTest, KeyboardLetGoOnPurposeStaysLetGo) {
    plat::KeyboardDevice keyboard;
    ASSERT_EQ(keyboard.Acquire(), InputResult::Ok);
    Inject(plat::EventKind::FocusLost);
    Pump();
    // Letting go while the focus is away cancels the automatic return, and the later read gives
    // NotAcquired where it would have given InputLost.
    keyboard.Unacquire();
    Inject(plat::EventKind::FocusGained);
    Pump();
    EXPECT_FALSE(keyboard.IsAcquired());
    EXPECT_EQ(keyboard.GetState(state), InputResult::NotAcquired);
}

TEST_F(InputTest, MouseBuffersMotionWheelAndButtonsInOrder) {
    plat::MouseDevice mouse;
    EXPECT_EQ(mouse.BufferSize(), 1024u);
    InjectMotion(7, 7);   // before acquiring: not kept
    Pump();
    ASSERT_EQ(mouse.Acquire(), InputResult::Ok);
    // A motion gives one record for each axis that moved, X before Y. (5, -3) makes two records
    // and (0, 4) only one, so no record with a zero count appears.
    InjectMotion(5, -3);
    InjectMotion(0, 4);
    InjectWheel(1);
    InjectWheel(-2);
    InjectButton(0, true);
    InjectButton(0, false);
    InjectButton(1, true);
    InjectButton(2, true);
    InjectButton(3, true);
    InjectButton(4, true);   // a fifth button is not reported
    Pump();

    std::vector<plat::MouseRecord> records;
    ASSERT_EQ(mouse.GetData(records), InputResult::Ok);
    struct Expected {
        MouseObject object;
        int32_t data;
    };
    const Expected expected[] = {
        {MouseObject::X, 5},         {MouseObject::Y, -3},       {MouseObject::Y, 4},
        {MouseObject::Z, 120},       {MouseObject::Z, -240},     {MouseObject::Button0, 0x80},
        {MouseObject::Button0, 0},   {MouseObject::Button1, 0x80}, {MouseObject::Button2, 0x80},
        {MouseObject::Button3, 0x80},
    };
    ASSERT_EQ(records.size(), std::size(expected));
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].object, expected[i].object) << "record " << i;
        EXPECT_EQ(records[i].data, expected[i].data) << "record " << i;
        if (i) {
            // The numbers must rise strictly, even between the X and Y records of a single motion.
            EXPECT_GT(records[i].sequence, records[i - 1].sequence);
        }
    }
    // Reading takes the records out. An empty buffer is still Ok, and the caller's vector is
    // cleared rather than left with the old records.
    EXPECT_EQ(mouse.GetData(records), InputResult::Ok);
    EXPECT_TRUE(records.empty());
}

TEST_F(InputTest, MouseReadsInPartsKeepTheRest) {
    plat::MouseDevice mouse;
    ASSERT_EQ(mouse.Acquire(), InputResult::Ok);
    for (int i = 1; i <= 15; ++i) InjectMotion(i, 0);
    Pump();
    plat::MouseRecord out[10];
    size_t count = 0;
    // The array form copies at most the given number and sets count to what it delivered. With 15
    // waiting, the first call gives 1 to 10 and the second 11 to 15; after that second call only
    // the first five places are new.
    ASSERT_EQ(mouse.GetData(out, 10, count), InputResult::Ok);
    ASSERT_EQ(count, 10u);
    EXPECT_EQ(out[0].data, 1);
    EXPECT_EQ(out[9].data, 10);
    EXPECT_EQ(mouse.Pending(), 5u);
    ASSERT_EQ(mouse.GetData(out, 10, count), InputResult::Ok);
    ASSERT_EQ(count, 5u);
    EXPECT_EQ(out[0].data, 11);
}

TEST_F(InputTest, MouseOverflowKeepsTheOldestAndSaysSoOnce) {
    plat::MouseDevice mouse;
    ASSERT_EQ(mouse.Acquire(), InputResult::Ok);
    // Each motion has only an X part, so 1030 records meet the default room of 1024. The last six
    // are dropped, which is why the newest one kept is 1024.
    for (int i = 1; i <= 1030; ++i) InjectMotion(i, 0);
    Pump();
    std::vector<plat::MouseRecord> records;
    // The overflow result still comes with the records that fitted, so a caller must use them and
    // not treat it as a failed read.
    ASSERT_EQ(mouse.GetData(records), InputResult::BufferOverflow);
    ASSERT_EQ(records.size(), 1024u);
    EXPECT_EQ(records.front().data, 1);
    EXPECT_EQ(records.back().data, 1024);

    // The read above emptied the buffer and cleared the overflow mark, so new input is kept and
    // reported as Ok again.
    InjectMotion(1, 0);
    Pump();
    EXPECT_EQ(mouse.GetData(records), InputResult::Ok);
    EXPECT_EQ(records.size(), 1u);
}

TEST_F(InputTest, MouseBufferSizeIsSetWhileLetGo) {
    plat::MouseDevice mouse;
    // The size must lie between 1 and kMaxMouseBufferSize, and it can be changed only while the
    // mouse is not acquired.
    EXPECT_FALSE(mouse.SetBufferSize(0));
    EXPECT_FALSE(mouse.SetBufferSize(plat::kMaxMouseBufferSize + 1));
    ASSERT_TRUE(mouse.SetBufferSize(4));
    ASSERT_EQ(mouse.Acquire(), InputResult::Ok);
    EXPECT_FALSE(mouse.SetBufferSize(8));
    for (int i = 0; i < 3; ++i) InjectMotion(1, 1);   // six records into four places
    Pump();
    std::vector<plat::MouseRecord> records;
    EXPECT_EQ(mouse.GetData(records), InputResult::BufferOverflow);
    EXPECT_EQ(records.size(), 4u);

    // Leaves one record waiting, so that Unacquire has something to drop.
    InjectMotion(1, 0);
    Pump();
    mouse.Unacquire();
    EXPECT_EQ(mouse.Pending(), 0u) << "letting go drops what was buffered";
    EXPECT_EQ(mouse.GetData(records), InputResult::NotAcquired);
}

TEST_F(InputTest, FocusLossDropsMouseInputUntilTheFocusReturns) {
    plat::MouseDevice mouse;
    ASSERT_EQ(mouse.Acquire(), InputResult::Ok);
    // These three records were buffered before the focus went and are dropped with it; a later
    // read must not hand out input from before the loss.
    InjectMotion(3, 3);
    InjectButton(0, true);
    Inject(plat::EventKind::FocusLost);
    InjectMotion(9, 9);   // arrives while away: not kept
    Pump();
    std::vector<plat::MouseRecord> records;
    EXPECT_EQ(mouse.GetData(records), InputResult::InputLost);
    EXPECT_TRUE(records.empty());
    // The refused attempt leaves the device in its lost state, so the next read still gives
    // InputLost.
    EXPECT_EQ(mouse.Acquire(), InputResult::OtherAppHasPriority);
    EXPECT_EQ(mouse.GetData(records), InputResult::InputLost) << "the loss is reported until the focus returns";

    Inject(plat::EventKind::FocusGained);
    InjectMotion(2, 0);
    Pump();
    EXPECT_TRUE(mouse.IsAcquired());
    ASSERT_EQ(mouse.GetData(records), InputResult::Ok);
    // Only the motion after the return is left; neither the (3, 3) from before nor the (9, 9) from
    // between turns up late.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].data, 2);
}

// One event goes to every mouse acquired at that moment, and a device sees nothing from before its
// own Acquire. The first therefore holds both motions and the second only the later one.
TEST_F(InputTest, EveryMouseKeepsItsOwnBuffer) {
    plat::MouseDevice first, second;
    ASSERT_EQ(first.Acquire(), InputResult::Ok);
    InjectMotion(1, 0);
    Pump();
    ASSERT_EQ(second.Acquire(), InputResult::Ok);
    InjectMotion(2, 0);
    Pump();
    EXPECT_EQ(first.Pending(), 2u);
    EXPECT_EQ(second.Pending(), 1u);
}

// With a real video system the mouse also holds the pointer; the offscreen
// driver cannot, and that must not stop the counts.
TEST_F(InputTest, MouseWorksWithTheVideoSystemUp) {
    ASSERT_TRUE(plat::InitVideo());
    {
        // The inner block ends the life of the mouse before the video system is shut down, so the
        // device never outlives what it may hold the pointer through.
        plat::MouseDevice mouse;
        ASSERT_EQ(mouse.Acquire(), InputResult::Ok);
        InjectMotion(4, 0);
        Pump();
        std::vector<plat::MouseRecord> records;
        ASSERT_EQ(mouse.GetData(records), InputResult::Ok);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].data, 4);
        mouse.Unacquire();
    }
    plat::ShutdownVideo();
}

} // namespace
