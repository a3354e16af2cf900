// The command line of zorv-harness: a table of its switches, each with its
// name, whether it takes a value and what it sets (the switches are described
// at the top of HarnessMain.cpp).
#include "tests/harness/HarnessOptions.h"

#include "base/Console.h"
#include "base/GameSettings.h"
#include "engine/EEngine.h"
#include "engine/ObjectSlot.h"
#include "input/CmdMgr.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <string>
#include <string_view>

namespace harness {

namespace {

// True only when the whole text is one finite number: from_chars must stop exactly at the end, so
// "1.5x", " 1", "+1" and an empty text fail, and isfinite turns away "inf" and "nan", which
// from_chars itself accepts. On false, out may already hold a parsed start (5 for "5x"), so
// callers must not use it then.
bool ParseNumber(std::string_view text, double& out) {
    // The C locale's form whatever the user's locale.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(out);
}

// NAME=VALUE for --setting: the video options the menu stores and the path
// drawing switch, which no console variable reaches. Switches take 0 or 1;
// the motion-blur strength is the controls page slider's 0 to 1.
bool ParseSetting(std::string_view text, Setting& out, std::string& error) {
    // Without an equals sign the name is the whole text and the value is empty, so a known name
    // given alone still gets the message saying which values it takes.
    const size_t equals = text.find('=');
    const std::string_view name = text.substr(0, equals);
    const std::string_view value = equals == std::string_view::npos ? std::string_view() : text.substr(equals + 1);
    struct Known {
        const char* name;
        bool* flag;
        float* value;
    };
    // Each row sets exactly one of the two pointers. The loop below tests flag first and takes
    // value for granted otherwise, so a new row must keep to that.
    const Known known[] = {
        {"m_bPostProcess", &GameSettings.m_bPostProcess, nullptr},
        {"m_bDepthOfField", &GameSettings.m_bDepthOfField, nullptr},
        {"m_fMotionBlur", nullptr, &GameSettings.m_fMotionBlur},
        {"m_bPathDebug", &GameSettings.m_bPathDebug, nullptr},
        {"m_bDrawCharacterPaths", &GameSettings.m_bDrawCharacterPaths, nullptr},
    };
    for (const Known& k : known) {
        if (name != k.name) continue;
        if (k.flag) {
            if (value != "0" && value != "1") {
                error = "--setting " + std::string(name) + " needs 0 or 1, not \"" + std::string(value) + "\"";
                return false;
            }
            // Nothing in GameSettings changes here: only the address and the wanted value are
            // noted. RunWorld writes them after the start-up has read the stored options, which
            // would otherwise replace them.
            out.flag = k.flag;
            out.on = value == "1";
            return true;
        }
        double number = 0;
        if (!ParseNumber(value, number) || number < 0 || number > 1) {
            error = "--setting " + std::string(name) + " needs a number from 0 to 1, not \"" + std::string(value) + "\"";
            return false;
        }
        // The flag pointer is left alone for a number, because RunWorld tests it first to tell the
        // two kinds of setting apart.
        out.value = k.value;
        out.number = float(number);
        return true;
    }
    error = "--setting needs NAME=VALUE with NAME one of m_bPostProcess, m_bDepthOfField, m_fMotionBlur, "
            "m_bPathDebug, m_bDrawCharacterPaths, not " +
            std::string(text);
    return false;
}

// --- multiplayer session ---
// --host MODE[:FRAGS:MINUTES:SCORE].
bool ParseHost(std::string_view text, Options& o) {
    // The limits start at 0, so MODE alone means three limits of 0.
    long numbers[4] = {-1, 0, 0, 0};
    int n = 0;
    while (n < 4) {
        const size_t colon = text.find(':');
        const std::string_view part = text.substr(0, colon);
        // Each part must be a whole number to its last character; "2x", an empty part and a number
        // too large for a long all end the parse.
        const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), numbers[n]);
        if (ec != std::errc() || end != part.data() + part.size()) return false;
        ++n;
        if (colon == std::string_view::npos) break;
        text.remove_prefix(colon + 1);
    }
    // Two or three parts are refused, as it would be unclear which limits are meant. The mode must
    // stay within 0 to 3 because SetUpSession uses it as the index into its four player counts.
    if ((n != 1 && n != 4) || numbers[0] < 0 || numbers[0] > 3) return false;
    for (int i = 1; i < 4; ++i)
        if (numbers[i] < 0 || numbers[i] > 100000) return false;
    // The options are written only after every test has passed, so a refused text leaves them as
    // they were. "2:20:10:5" gives mode 2 and the limits 20 frags, 10 minutes and a score of 5. A
    // mode of 0 or more is also what tells SetUpSession to host.
    o.hostMode = int(numbers[0]);
    for (int i = 0; i < 3; ++i) o.hostLimits[i] = int(numbers[i + 1]);
    return true;
}

// --- input events ---
// --input FRAME:EVENT with EVENT key:NAME, down:NAME, up:NAME or point:X,Y.
// The key names are looked up once the program is up (the key-name table
// comes from the text keys); here only their form is checked.
bool ParseInput(std::string_view text, Options& o, std::string& error) {
    const std::string usage = "--input needs FRAME:EVENT (a frame from 0 to 1000000; EVENT key:NAME, down:NAME, "
                              "up:NAME or point:X,Y with X from 0 to 1024 and Y from 0 to 768), not " +
                              std::string(text);
    const size_t colon = text.find(':');
    // Only the first two colons split the text, so a key name may hold one itself. For
    // "120:point:512,384" they stand at 3 and 9, which gives the kind "point" and the rest
    // "512,384".
    const size_t second = colon == std::string_view::npos ? colon : text.find(':', colon + 1);
    InputEvent event;
    // With no colon the range is empty, so from_chars fails instead of reading the whole text as a
    // frame.
    const char* last = colon == std::string_view::npos ? text.data() : text.data() + colon;
    auto [end, ec] = std::from_chars(text.data(), last, event.frame);
    // Both colons have to be known to exist before the substr calls below, whose arithmetic means
    // nothing with npos.
    if (colon == std::string_view::npos || ec != std::errc() || end != last || event.frame < 0 ||
        event.frame > 1000000 || second == std::string_view::npos) {
        error = usage;
        return false;
    }
    const std::string_view kind = text.substr(colon + 1, second - colon - 1);
    const std::string_view rest = text.substr(second + 1);
    if (kind == "point") {
        const size_t comma = rest.find(',');
        // Both edges are allowed, so 0,0 and 1024,768 pass. SendDueInput divides by the same 1024
        // and 768 when it turns the point into mouse counts, so the limits here and the sizes
        // there belong together.
        if (comma == std::string_view::npos || !ParseNumber(rest.substr(0, comma), event.x) ||
            !ParseNumber(rest.substr(comma + 1), event.y) || event.x < 0 || event.x > 1024 || event.y < 0 ||
            event.y > 768) {
            error = usage;
            return false;
        }
        event.kind = InputEvent::Kind::Point;
        o.inputs.push_back(event);
        return true;
    }
    if (kind != "key" && kind != "down" && kind != "up") {
        error = "--input: no event named \"" + std::string(kind) + "\" (key, down, up or point)";
        return false;
    }
    if (rest.empty() || rest.size() >= size_t(CmdMgr::kNameSize)) {
        error = usage;
        return false;
    }
    event.name = rest;
    event.kind = kind == "up" ? InputEvent::Kind::Up : InputEvent::Kind::Down;
    o.inputs.push_back(event);
    // A key press becomes two events: "30:key:Return" is stored as Down at frame 30 and Up at
    // frame 31. The range was tested before the step, so a press at frame 1000000 is let go at
    // 1000001.
    if (kind == "key") {
        event.kind = InputEvent::Kind::Up;
        ++event.frame;
        o.inputs.push_back(event);
    }
    return true;
}

// --- the switches ---
// What each switch sets from its value (empty for a switch without one).
using SetFn = bool (*)(std::string_view arg, std::string_view v, Options& o, std::string& error);

// An empty name is refused because AimUseTarget reads one as the switch not being given. The 63 in
// the message is written out by hand and has to follow ObjectSlot::kNameBytes.
bool SetUseTarget(std::string_view, std::string_view v, Options& o, std::string& error) {
    if (v.empty() || v.size() >= size_t(ObjectSlot::kNameBytes)) {
        error = "--use-target needs an object's name of 1 to 63 characters";
        return false;
    }
    o.useTarget = v;
    return true;
}

// Here a length equal to the constant passes, unlike the object names, which must stay below
// theirs. An empty name is refused because RunWorld would take it as no --world and start the
// stored runworld instead.
bool SetWorld(std::string_view, std::string_view v, Options& o, std::string& error) {
    if (v.empty() || v.size() > size_t(EEngine::kMaxWorldName)) {
        error = "--world needs a name of 1 to 128 characters";
        return false;
    }
    o.world = v;
    return true;
}

// from_chars reads a minus sign, so "-5" parses and it is the range test that refuses it. With 0
// the run may end at the first ready frame, provided --seconds asks for no game time either.
bool SetFrames(std::string_view, std::string_view v, Options& o, std::string& error) {
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), o.frames);
    if (ec != std::errc() || end != v.data() + v.size() || o.frames < 0 || o.frames > 1000000) {
        error = "--frames needs a whole number from 0 to 1000000, not " + std::string(v);
        return false;
    }
    return true;
}

// The least is 1 because WaitForReady gives up once the frames waited reach this number: with 0 it
// would give up at its first look at a world still loading.
bool SetReadyFrames(std::string_view, std::string_view v, Options& o, std::string& error) {
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), o.readyFrames);
    if (ec != std::errc() || end != v.data() + v.size() || o.readyFrames < 1 || o.readyFrames > 1000000) {
        error = "--ready-frames needs a whole number from 1 to 1000000, not " + std::string(v);
        return false;
    }
    return true;
}

// This works together with --frames: the run goes on until both the frame count and the game time
// are reached.
bool SetSeconds(std::string_view, std::string_view v, Options& o, std::string& error) {
    if (!ParseNumber(v, o.seconds) || o.seconds < 0 || o.seconds > 3600) {
        error = "--seconds needs a number from 0 to 3600, not " + std::string(v);
        return false;
    }
    return true;
}

// Zero is refused because a step above 0 is the sign, here and in the run, that the clock is
// stepped. A step of 0.02 makes 50 frames of each second of game time.
bool SetStep(std::string_view, std::string_view v, Options& o, std::string& error) {
    if (!ParseNumber(v, o.step) || o.step <= 0 || o.step > 0.25) {
        error = "--step needs a number above 0 and at most 0.25, not " + std::string(v);
        return false;
    }
    return true;
}

// ACTION[+OFFSET]:SECONDS[@START].
bool AddHold(std::string_view, std::string_view v, Options& o, std::string& error) {
    // The last colon separates the times from the action. "weapon+3:2@5" splits into "weapon+3"
    // and "2@5", and ends as the action "weapon" with offset 3, held for 2 seconds from second 5.
    size_t colon = v.rfind(':');
    Hold h;
    std::string_view times = colon == std::string_view::npos ? std::string_view() : v.substr(colon + 1);
    const size_t at = times.find('@');
    // The tests run left to right and stop at the first failure, so the start is parsed only when
    // the length was good. Without an @ the start keeps its default. A length of 0 is accepted,
    // but PressDueHolds then never presses the key.
    const bool timed = colon != std::string_view::npos && ParseNumber(times.substr(0, at), h.seconds) &&
                       h.seconds >= 0 &&
                       (at == std::string_view::npos ||
                        (ParseNumber(times.substr(at + 1), h.start) && h.start >= 0 && h.start <= 3600));
    // "weapon+3": the action's key moved on by 3, as the weapon groups are asked.
    std::string_view name = timed ? v.substr(0, colon) : std::string_view();
    const size_t plus = name.find('+');
    // A name with a bad time is empty by now, so it skips this block and gets the message about
    // the times below. A plus with nothing after it fails in from_chars.
    if (timed && plus != std::string_view::npos) {
        const std::string_view digits = name.substr(plus + 1);
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), h.offset);
        if (ec != std::errc() || end != digits.data() + digits.size() || h.offset < 0 || h.offset > 9) {
            error = "--hold needs an offset from 0 to 9 after ACTION+, not " + std::string(v);
            return false;
        }
        name = name.substr(0, plus);
    }
    if (!timed) {
        error = "--hold needs ACTION:SECONDS or ACTION:SECONDS@START, not " + std::string(v);
        return false;
    }
    // The name is copied first because FindAction takes a C string and a view into the argument
    // does not end where the name does.
    h.name = name;
    h.action = CmdMgr::FindAction(h.name.c_str());
    // An unknown action has to stop here: RunWorld uses the number as an index into the key
    // bindings without testing it again.
    if (h.action < 0) {
        error = "no action named \"" + h.name + "\" in the key bindings";
        return false;
    }
    o.holds.push_back(h);
    return true;
}

// There is no range test of its own: from_chars reports a number the seed's type cannot hold as an
// error.
bool SetSeed(std::string_view, std::string_view v, Options& o, std::string& error) {
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), o.seed);
    if (ec != std::errc() || end != v.data() + v.size()) {
        error = "--seed needs a whole number from 0 to 4294967295, not " + std::string(v);
        return false;
    }
    // A flag of its own marks the seed as given, so --seed 0 reseeds the generator like any other
    // number.
    o.seeded = true;
    return true;
}

// --console and --mark: FRAME:TEXT.
bool AddConsoleLine(std::string_view arg, std::string_view v, Options& o, std::string& error) {
    // The frame ends at the first colon; the command may hold more.
    const size_t colon = v.find(':');
    ConsoleLine line;
    const char* first = v.data();
    const char* last = colon == std::string_view::npos ? first : first + colon;
    auto [end, ec] = std::from_chars(first, last, line.frame);
    // The colon test comes first, since the sums after it are meaningful only with a colon found.
    // The text must have at least one character and fewer than Console::kLineBytes: in "0:quit" it
    // is 6 - 1 - 1 = 4 long.
    if (colon == std::string_view::npos || ec != std::errc() || end != last || line.frame < 0 ||
        line.frame > 1000000 || colon + 1 >= v.size() || v.size() - colon - 1 >= size_t(Console::kLineBytes)) {
        // This setter serves two switches, so the switch's own name chooses the message here and
        // the list the line goes to below.
        error = arg == "--mark" ? "--mark needs FRAME:TEXT (a frame from 0 to 1000000, a text shorter than a "
                                  "console line), not " + std::string(v)
                                : "--console needs FRAME:COMMAND (a frame from 0 to 1000000, a command "
                                  "shorter than a console line), not " + std::string(v);
        return false;
    }
    line.command = v.substr(colon + 1);
    (arg == "--mark" ? o.marks : o.consoleLines).push_back(line);
    return true;
}

// FRAME:NAME[:BONE].
bool AddKill(std::string_view, std::string_view v, Options& o, std::string& error) {
    const size_t colon = v.find(':');
    const size_t second = colon == std::string_view::npos ? colon : v.find(':', colon + 1);
    Kill kill;
    const char* first = v.data();
    const char* last = colon == std::string_view::npos ? first : first + colon;
    auto [end, ec] = std::from_chars(first, last, kill.frame);
    // With no second colon the count is a huge number, which substr cuts at the end of the text.
    // So "60:guard" and "60:guard:head" both give the name "guard".
    const std::string_view name =
        colon == std::string_view::npos ? std::string_view() : v.substr(colon + 1, second - colon - 1);
    const std::string_view bone = second == std::string_view::npos ? std::string_view() : v.substr(second + 1);
    // A second colon with nothing after it is refused, because KillNow takes an empty bone as a
    // kill without a shot.
    if (colon == std::string_view::npos || ec != std::errc() || end != last || kill.frame < 0 ||
        kill.frame > 1000000 || name.empty() || (second != std::string_view::npos && bone.empty())) {
        error = "--kill needs FRAME:NAME or FRAME:NAME:BONE (a frame from 0 to 1000000, an object's and a "
                "bone's name), not " + std::string(v);
        return false;
    }
    kill.name = name;
    kill.bone = bone;
    o.kills.push_back(kill);
    return true;
}

// ParseSetting writes the error itself. The settings are kept in order and applied in order, so
// the last one given for a name holds.
bool AddSetting(std::string_view, std::string_view v, Options& o, std::string& error) {
    Setting setting;
    if (!ParseSetting(v, setting, error)) return false;
    o.settings.push_back(setting);
    return true;
}

// FRAME:NAME.
bool AddRagDoll(std::string_view, std::string_view v, Options& o, std::string& error) {
    const size_t colon = v.find(':');
    RigidRagDoll drop;
    const char* last = colon == std::string_view::npos ? v.data() : v.data() + colon;
    auto [end, ec] = std::from_chars(v.data(), last, drop.frame);
    // The name is all that follows the first colon and must not be empty. Whether a skinned object
    // bears it is found out by DropNow when the frame comes.
    if (colon == std::string_view::npos || ec != std::errc() || end != last || drop.frame < 0 ||
        drop.frame > 1000000 || colon + 1 >= v.size()) {
        error = "--ragdoll needs FRAME:NAME (a frame from 0 to 1000000, an object's name), not " + std::string(v);
        return false;
    }
    drop.name = v.substr(colon + 1);
    o.ragDolls.push_back(drop);
    return true;
}

// FRAME:NAME.
bool AddLook(std::string_view, std::string_view v, Options& o, std::string& error) {
    const size_t colon = v.find(':');
    Look look;
    const char* last = colon == std::string_view::npos ? v.data() : v.data() + colon;
    auto [end, ec] = std::from_chars(v.data(), last, look.frame);
    // The length is set to 0 without a colon, since the subtraction with npos would wrap round to
    // the length of the whole text.
    const size_t nameLength = colon == std::string_view::npos ? 0 : v.size() - colon - 1;
    if (colon == std::string_view::npos || ec != std::errc() || end != last || look.frame < 0 ||
        look.frame > 1000000 || nameLength == 0 || nameLength >= size_t(ObjectSlot::kNameBytes)) {
        error = "--look needs FRAME:NAME (a frame from 0 to 1000000, a name of 1 to 63 characters), not " +
                std::string(v);
        return false;
    }
    look.name = v.substr(colon + 1);
    // The looks need not be given in order of frame: LookWhenDue picks the due one with the
    // highest frame, and of two with the same frame the one given later.
    o.looks.push_back(look);
    return true;
}

// FRAME:NAME.
bool SetSaveWorld(std::string_view, std::string_view v, Options& o, std::string& error) {
    const size_t colon = v.find(':');
    const char* last = colon == std::string_view::npos ? v.data() : v.data() + colon;
    auto [end, ec] = std::from_chars(v.data(), last, o.saveWorldFrame);
    // A negative frame is refused because SaveWorldWhenDue reads one as no save asked for. The
    // name is not checked against the worlds folder here; that happens when the world is saved.
    if (colon == std::string_view::npos || ec != std::errc() || end != last || o.saveWorldFrame < 0 ||
        o.saveWorldFrame > 1000000 || colon + 1 >= v.size()) {
        error = "--save-world needs FRAME:NAME (a frame from 0 to 1000000, a world file's name), not " +
                std::string(v);
        return false;
    }
    o.saveWorldName = v.substr(colon + 1);
    return true;
}

// An empty name is refused because RunWorld reads it as no movie to play.
bool SetMovie(std::string_view, std::string_view v, Options& o, std::string& error) {
    if (v.empty() || v.size() > 255) {
        error = "--movie needs a movie's name of 1 to 255 characters";
        return false;
    }
    o.movie = v;
    return true;
}

// --- multiplayer session ---
bool SetHost(std::string_view, std::string_view v, Options& o, std::string& error) {
    // ParseHost only says yes or no, so the message is made here. It also covers a missing value,
    // which arrives as an empty text and fails at its first number.
    if (!ParseHost(v, o)) {
        error = "--host needs MODE or MODE:FRAGS:MINUTES:SCORE (a mode from 0 to 3, limits from 0 to "
                "100000), not " + std::string(v);
        return false;
    }
    return true;
}

// An empty address would mean not joining at all to SetUpSession, so it is refused, and so is a
// switch given last with nothing after it.
bool SetJoin(std::string_view, std::string_view v, Options& o, std::string& error) {
    if (v.empty() || v.size() > 255) {
        error = "--join needs a host's name or address of 1 to 255 characters";
        return false;
    }
    o.joinAddress = v;
    return true;
}

// --- input events ---
bool AddInput(std::string_view, std::string_view v, Options& o, std::string& error) {
    // ParseInput reports its own errors; this only gives it the shape the table needs.
    return ParseInput(v, o, error);
}

// Whether a switch takes the next argument as its value. A missing value is
// "SWITCH needs a value", unless the switch's own line says what it needs
// (its setter then gets an empty value).
enum class Takes { Nothing, Value, ValueOrOwnError };

// One row of the table. The setter gets the switch as typed and its value, and must fill in the
// error whenever it returns false, as ParseArgs passes that text on unchanged.
struct Switch {
    const char* name;
    Takes takes;
    SetFn set;
};

// A new switch needs only a row here. The lambdas capture nothing, which is what lets them stand
// as plain function pointers in a constant table.
constexpr Switch kSwitches[] = {
    {"--report", Takes::Nothing, [](std::string_view, std::string_view, Options& o, std::string&) {
         o.report = true;
         return true;
     }},
    {"--global-joints", Takes::Nothing, [](std::string_view, std::string_view, Options& o, std::string&) {
         o.globalJoints = true;
         return true;
     }},
    {"--use-target", Takes::Value, SetUseTarget},
    {"--data", Takes::Value, [](std::string_view, std::string_view v, Options& o, std::string&) {
         // An empty value is stored as it is; CheckTogether then refuses it as if --data were
         // absent, and main tests that the directory exists.
         o.data = v;
         return true;
     }},
    {"--world", Takes::Value, SetWorld},
    {"--frames", Takes::Value, SetFrames},
    {"--ready-frames", Takes::Value, SetReadyFrames},
    {"--seconds", Takes::Value, SetSeconds},
    {"--step", Takes::Value, SetStep},
    {"--shot", Takes::Value, [](std::string_view, std::string_view v, Options& o, std::string&) {
         o.shot = v;
         return true;
     }},
    {"--undrawn", Takes::Nothing, [](std::string_view, std::string_view, Options& o, std::string&) {
         o.undrawn = true;
         return true;
     }},
    {"--hold", Takes::Value, AddHold},
    {"--seed", Takes::Value, SetSeed},
    {"--console", Takes::Value, AddConsoleLine},
    {"--mark", Takes::Value, AddConsoleLine},
    {"--kill", Takes::Value, AddKill},
    {"--setting", Takes::Value, AddSetting},
    {"--ragdoll", Takes::Value, AddRagDoll},
    {"--look", Takes::Value, AddLook},
    {"--save-world", Takes::Value, SetSaveWorld},
    {"--movie", Takes::Value, SetMovie},
    {"--host", Takes::ValueOrOwnError, SetHost},
    {"--join", Takes::ValueOrOwnError, SetJoin},
    {"--input", Takes::Value, AddInput},
};

// What the switches ask for together.
bool CheckTogether(const Options& o, std::string& error) {
    // This test catches both a missing --data and one given an empty value.
    if (o.data.empty()) {
        error = "--data DIR is required";
        return false;
    }
    // The run finds how many frames are left by dividing the remaining time by the step: 1 second
    // at 0.25 is 4 frames. Without a fixed step it could not tell when to let the drawing reach
    // its pixels again. SetStep accepts only values above 0, so this means no --step was given.
    if (o.undrawn && !o.shot.empty() && o.step <= 0) {
        error = "--shot with --undrawn draws the last frames only with a fixed --step";
        return false;
    }
    return true;
}

} // namespace

// Goes through the arguments once and lets each switch's setter fill in the options. It stops at
// the first error, leaving the options partly filled, so the caller must use them only when it
// returns true.
bool ParseArgs(int argc, char** argv, Options& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // The name must match exactly, letter case included; forms such as "--frames=10" are not
        // split and end as unknown arguments.
        const Switch* sw = std::find_if(std::begin(kSwitches), std::end(kSwitches),
                                        [&](const Switch& s) { return arg == s.name; });
        if (sw == std::end(kSwitches)) {
            error = "unknown argument " + std::string(arg);
            return false;
        }
        std::string_view v;
        if (sw->takes != Takes::Nothing) {
            if (i + 1 < argc) {
                // The next argument is taken as it stands, even when it starts with a dash, so
                // "--frames -5" reaches SetFrames and gets its message about the range. Moving i
                // on keeps the value from being read as a switch.
                v = argv[++i];
            } else if (sw->takes == Takes::Value) {
                error = std::string(arg) + " needs a value";
                return false;
            }
        }
        if (!sw->set(arg, v, o, error)) return false;
    }
    // Tests between switches wait until all of them are read, so their order on the command line
    // does not matter.
    return CheckTogether(o, error);
}

} // namespace harness
