// zorv-harness --data DIR [--world NAME] [--frames N] [--seconds S] [--step DT]
//              [--seed N] [--shot FILE.bmp] [--hold ACTION[+OFFSET]:SECONDS[@START]]...
//              [--console FRAME:COMMAND]... [--kill FRAME:NAME[:BONE]]...
//              [--ragdoll FRAME:NAME]... [--setting NAME=VALUE]... [--report]
//              [--ready-frames N] [--global-joints] [--use-target NAME]
//              [--save-world FRAME:NAME] [--look FRAME:NAME]...
//              [--movie NAME]
//              [--host MODE[:FRAGS:MINUTES:SCORE]] [--join ADDRESS]
//              [--input FRAME:EVENT]... [--mark FRAME:TEXT]... [--undrawn]
// Runs the program's own start-up headless (the start-up dialog answered with
// Start), sets the stored options given by --setting that have no console
// variable (the video options m_bPostProcess and m_bDepthOfField 0 or 1,
// m_fMotionBlur 0 to 1, the navigation graph's drawing m_bPathDebug 0 or 1
// and the characters' path drawing m_bDrawCharacterPaths 0 or 1, which
// nothing in the game switches on), starts the world (closing the
// menu the settings may have opened instead), runs until it is ready (giving up after --ready-frames frames,
// 2000 by default) and then N more frames and at least S seconds of game time
// (with --step, every frame is DT seconds of game time whatever the machine's
// speed). When the world is ready it reseeds the program's one generator with
// --seed, so that what follows repeats whatever the loading drew. It holds the
// named actions for the given game time from START seconds after the first
// ready frame (0 by default; an action the game asks with offsets takes one
// after a plus: "weapon+3" is the key of weapon group 3), runs each console
// command once FRAME frames have run after that one (0: at it), kills each named skinned object once FRAME
// frames have run after that one (as the characters' kill does: struck through
// BONE by a shot from the camera, or without a bone thrown forward and up),
// drops each skinned object named by --ragdoll as its rigid-body rag doll
// once FRAME frames have run after that one, saves the last frame as a bitmap
// and reports on the way out: the player, the objects, and a line per skinned
// model, skinned object (and one with the textures it wears, "skintextures
// NAME TEXTURE..."), rag doll, rigid body and joint. With --global-joints the
// frame step solves the joints as one system instead of joint by joint. With
// --use-target the named object is what the player's use key works on, from
// the first ready frame: each press of the key triggers its action, wherever
// the crosshair points (whose own target the key works on as well).
// The report also has a line per object with an action (whether it runs, is
// at its destination, its door or largest turning angle and its knob angle),
// one for the camera (where it is, its field-of-view factor and the game's
// time scale), one per named object of the world (whether it was killed and
// its hit points; an object deleted at its death has none) and one per
// respawner (how many times it has respawned, its run after the last respawn
// counted too), and one each for the live effects (how many are live, how many
// were drawn in the last frame and how many limited ones live), the rain (the
// drop and sheet quads it wrote last), the sun flare (whether it shows) and
// the sun's shadow map (how many times it was drawn), then whether a cutscene
// plays and its phase, a line per script variable (whether it is set) and one
// per object moving along a Bezier path (where it stands), and at the end one
// for the characters' navigation graph (its paths and their places in all),
// then one per character in use (where it stands, its phase, health, whether
// it sees its target and its place on the graph), then the game screen that
// stands in place of the world ("screen none", "levelend", "chapter" or
// "endgame") and the player's ladder phase ("ladder -" off any ladder, else
// -1 walking up to it, 0 climbing, 1 stepping off).
// With --look the player's view turns, once FRAME frames have run after the
// first ready one and at every frame after, to the character of that name
// (the middle of its body), or else to the object of that name (the middle of
// a skinned object's body, the position of any other); a later
// --look that has come takes over from an earlier one.
// The player's and the characters' report lines end with whether they are
// dead (dead 0 or 1), and each item lying in the world has a line of its own
// (its name and where it lies).
// With --save-world the world as it stands once FRAME frames have run after the first ready one
// is written to NAME (a world file under "worlds\" in the data tree, its path
// file beside it), as the world editor would save it; a name outside that
// folder is refused with a console line and nothing is written.
// In a multiplayer session the report has a line per chat line received
// ("chat NAME TEXT"): those the HUD showed, as its messages cut them, then
// those still waiting for it.
// With --movie the movie NAME plays full-screen before the world starts, and the
// report ends with the count of its pictures shown ("movie frames N").
// With --host the session settings are written as the host pages write them
// (the host byte, the game mode, the players it takes and the frag, time and
// score limits) and the world's entry then starts the server; with --join the
// host at ADDRESS is searched and its first answer joined, which starts its
// world and connects on entry (the port is the console variable "NetPort" of
// the tree's "zq.cfg"). The report then ends with the session ("session role
// R mode M slot S active A started B lost L", A the active slots) and a line
// per host the search found ("host NAME MODE WORLD N/MAX", blanks in the name
// written as underscores). In a session it goes on with the play: a line per
// active slot ("slot I name N team T frags F deaths D spawned S X Y Z", the
// name's blanks as underscores, X Y Z where the slot was last told to stand,
// whole units), one per flag of map control the world has ("flag I V", V the
// capture value, negative for team 0), both teams ("team I score S points P",
// S the whole part of the map-control score), "pickups N" (the network
// pickups in use) and "gameover G".
// With --input an input event goes through the platform's event queue, as the
// system would send it, once FRAME frames have run after the first ready one:
// frames count as for --console, from the first world's ready frame on, and
// go on counting while the menu is on and while a world it started loads and
// is not ready yet; nothing is sent before the first world is ready. EVENT is
// key:NAME (pressed, and let go a frame later), down:NAME or up:NAME, with
// NAME "mouse" for the left button, a name of the key-name table the key
// pages show ("Left Shift", "Right Mouse Button") or a key's SDL name
// ("Escape", "Return", "F8", "P"), letter case aside; or point:X,Y, a mouse
// move that puts the menu's pointer at X,Y of the 1024 x 768 layout (send it
// once the menu is on: opening zeroes the pointer). The events of a frame
// are taken before the next one, key messages, key state and mouse alike (an
// input tick follows them). The report
// ends with whether the menu is on and its page ("menu O page N") and
// the world file loaded last ("world NAME", "-" for none). A run the game
// ends itself once its world was ready (the menu's Quit), or that the system
// asks to end then (SIGTERM), is whole: it saves its shot, reports and ends
// with 0.
// With --mark the line "mark TEXT" goes to standard output at once (flushed)
// once FRAME frames have run after the first ready one, counted as for
// --console and after that frame's console commands, so that a test watching
// the run knows how far it has come; in a session the session's and the
// play's lines follow it as they stand then.
// With --undrawn the frames are drawn as always, but the graphics driver drops
// every draw before it reaches a pixel: a run judged by its report alone spares
// the software driver its work. Pictures read back are then blank (the game's
// screenshots, a saved game's picture), so a run that looks at one must not
// use it. With --shot and a fixed --step the last few frames are drawn again,
// the projectors' shadow maps with them, so the saved frame is whole. The
// sun's shadow map, which a world lit by the sun draws once and keeps (the
// report counts its drawings), is not drawn again: such a world's saved
// frame lacks the sun's shadows. --shot with --undrawn and no --step is
// refused.
// Exit status 0 on success; otherwise non-zero with one line on standard error.
#include "app/LoadingScreen.h"
#include "app/WinMain.h"
#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "characters/CPathMgr.h"
#include "characters/CPostacMgr.h"
#include "collision/EIntersectSegment.h"
#include "engine/Camera.h"
#include "engine/DeviceGlobals.h"
#include "engine/EEngine.h"
#include "game/CBronie.h"
#include "game/CItemMgr.h"
#include "game/CMainGame.h"
#include "game/CPlayer.h"
#include "game/PlayerStatus.h"
#include "game/movie/MoviePlayer.h"
#include "input/CmdMgr.h"
#include "input/EInput.h"
#include "level/CutScene.h"
#include "level/GameAI.h"
#include "multi/CMulti.h"
#include "multi/CMulti.h"
#include "objects/EEngineObject.h"
#include "physics/ERigidBodyJointsMgr.h"
#include "physics/ERigidBodySimulation.h"
#include "platform/Clock.h"
#include "platform/InstanceLock.h"
#include "platform/Keys.h"
#include "platform/Paths.h"
#include "platform/Random.h"
#include "platform/Window.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/DrawingDiscard.h"
#include "render/CFX.h"
#include "render/ELensFlare.h"
#include "render/ERenderer.h"
#include "render/ESkyProjector.h"
#include "render/Opady.h"
#include "skin/ECharacterRagDoll.h"
#include "skin/ESkinMesh.h"
#include "skin/ESkinMeshBase.h"
#include "skin/ESkinMeshMgr.h"
#include "tests/harness/HarnessOptions.h"
#include "tests/support/MultiTestAccess.h"
#include "tests/support/PlayerTestAccess.h"
#include "tests/ui/PanelTestAccess.h"
#include "ui/CMenu.h"
#include "ui/Panel.h"
#include "world/EWorldMgr.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace harness;

constexpr int kExitUsage = 64;
constexpr int kExitFailed = 1;
// Wall-clock seconds a world may take to become ready, for frames that stop
// running at all.
constexpr double kReadyTimeLimit = 120.0;

// The clock of a run with --step: the seconds of the frames run so far.
double g_stepClock = 0.0;

int Fail(int status, const std::string& line) {
    std::fprintf(stderr, "zorv-harness: %s\n", line.c_str());
    return status;
}

// Sends a key's or a mouse button's press or release through the platform's
// event queue, as the system would: a key event names the key's place (its SDL
// scan code) and the key code the layout gives there.
void SendKey(int scancode, bool down) {
    plat::Event e;
    e.kind = down ? plat::EventKind::KeyDown : plat::EventKind::KeyUp;
    e.scancode = scancode;
    e.keycode = plat::KeycodeFromScancode(scancode);
    plat::InjectEvent(e);
}

void SendButton(int button, bool down) {
    plat::Event e;
    e.kind = down ? plat::EventKind::MouseButtonDown : plat::EventKind::MouseButtonUp;
    e.button = button;
    plat::InjectEvent(e);
}

// Presses or lets go of a key state through the input layer, as the system
// would: keys 0..255 are keyboard scan codes, 256..258 mouse buttons.
void Press(int code, bool down) {
    if (code >= CmdMgr::kFirstMouseState) SendButton(code - CmdMgr::kFirstMouseState, down);
    else SendKey(plat::ScancodeFromDik(code), down);
}

// --- input events ---
// What each key name of --input stands for: "mouse" the left button, else a
// name of the key-name table (the names the key pages show, mouse buttons
// among them), else a key SDL knows by that name; letter case aside. False,
// with the error set, for a name none of them knows.
bool ResolveInputKeys(Options& o, std::string& error) {
    for (InputEvent& e : o.inputs) {
        if (e.kind == InputEvent::Kind::Point) continue;
        if (CompareNoCase(e.name.c_str(), "mouse") == 0) {
            e.button = 0;
            continue;
        }
        int code = -1;
        for (int i = 1; i < CmdMgr::kStates && code < 0; ++i)
            if (CmdMgr.m_KeyNames[i][0] && CompareNoCase(CmdMgr.m_KeyNames[i], e.name.c_str()) == 0) code = i;
        if (code >= CmdMgr::kFirstMouseState) {
            e.button = code - CmdMgr::kFirstMouseState;
            continue;
        }
        e.scancode = code > 0 ? plat::ScancodeFromDik(code) : plat::ScancodeFromName(e.name.c_str());
        if (!e.scancode) {
            error = "--input: no key is named \"" + e.name + "\"";
            return false;
        }
    }
    return true;
}

// The mouse counts that carry the menu's pointer from the mouse's yaw or pitch
// `from` to the one that puts it at `to` of the layout's `size`: the pointer
// stands at yaw / pi of the screen's width and pitch / pi of its height, and
// in the menu a count turns yaw by a hundredth of the sensitivity (less while
// aiming or through a scope, as the mouse divides) and pitch by twice that.
struct PointerScale {
    double yawPerCount = 0.0, pitchPerCount = 0.0;

    static PointerScale Now() {
        const double k = double(std::max(GameSettings.m_fMouseSensitivity, Mouse::kMinSensitivity)) * 0.01;
        const double zoom = (Panel.IsSniperScope() || Panel.IsZoomScope()) ? 2.0 : 0.0;
        return {k / (1.0 + 2.0 * double(Bronie.m_fAimBlend) + zoom), 2.0 * k / (1.0 + zoom)};
    }
    static long Counts(double from, double to, double size, double perCount) {
        return std::lround((to / size * kPi - from) / perCount);
    }
    static constexpr double kPi = 3.14159265358979323846;
};

void ReportSession();
void ReportPlay();

// --- multiplayer play ---
// The chat lines the HUD has shown, speaker and text, as the event messages
// had them: the game hands a received line to the HUD at its next update and
// forgets it, so the report would miss it. A message is new when its slot's
// texts changed or its fade rose (a new one put in the slot).
struct HeardChat {
    std::vector<std::pair<std::string, std::string>> lines;
    float fade[PanelTestAccess::kMessages] = {};
    std::string texts[PanelTestAccess::kMessages];

    void Watch() {
        for (int i = 0; i < PanelTestAccess::kMessages; ++i) {
            const strPanelMessage& m = PanelTestAccess::Messages()[i];
            const std::string texts = std::string(m.text1) + '\n' + m.text2;
            const bool added = m.fade > 0.0f && (m.fade > fade[i] || texts != this->texts[i]);
            fade[i] = m.fade;
            this->texts[i] = texts;
            if (!added) continue;
            const strtexture* icon = Renderer.GetTextureByID(unsigned(m.icon.GetTextureID()));
            if (icon && CompareNoCase(icon->m_szName, "ico_multi_say.tga") == 0) lines.emplace_back(m.text1, m.text2);
        }
    }
};
HeardChat g_heardChat;

// --- enemy fire ---
// For each character record, the game time (from the first ready frame) at
// which it first saw its target and first fired, and the rounds it fired: its
// magazine's count going down (a refill goes up). A shot's streak may hit and
// go within the frame it was fired in, so the rounds are what is counted. The
// bullets that hit the player are the frames after which his time since a
// hit stands at 0 (a soldier fires at most once in a frame), while he lives.
struct FireWatch {
    struct Record {
        std::string name;
        double seen = -1, shot = -1;
        int shots = 0, magazine = -1;
    };
    Record records[CPostacMgr::MAX_POSTACI];
    int playerHits = 0;
    bool deadBefore = false;

    void Watch(double now) {
        for (int i = 0; i < CPostacMgr::MAX_POSTACI; ++i) {
            const strpostac& c = PostacMgr.Characters()[i];
            Record& r = records[i];
            if (!c.used || c.bPartner) continue;
            if (r.name != c.name) r = Record{c.name};
            if (c.bSeesTarget && r.seen < 0) r.seen = now;
            const int magazine = c.pWeapon ? c.pWeapon->magazine : -1;
            if (r.magazine >= 0 && magazine >= 0 && magazine < r.magazine) {
                r.shots += r.magazine - magazine;
                if (r.shot < 0) r.shot = now;
            }
            r.magazine = magazine;
        }
        // A dead player is still hit, without harm: those bullets are not counted.
        const bool aliveBefore = !deadBefore;
        deadBefore = PlayerStatus.m_bDead;
        if (aliveBefore && Player.Body() && PlayerTestAccess::TimeSinceHit() == 0.0f) ++playerHits;
    }

    void Report() const {
        for (const Record& r : records)
            if (!r.name.empty())
                std::printf("fire %s seen %g shot %g shots %d\n", r.name.c_str(), r.seen, r.shot, r.shots);
        std::printf("hits %d\n", playerHits);
    }
};
FireWatch g_fireWatch;

// The run after the start-up: the frames and what happens in them.
class Run {
public:
    explicit Run(Options& o) : m_o(o) {}

    // Called after every frame part; false ends the loop.
    bool AfterFrame() {
        if (m_o.step > 0) g_stepClock += m_o.step;
        if (!m_ready) return WaitForReady();
        // Only frames that ran count; a frame part that stopped early (the
        // clock did not move, the device was lost) left the engine as it was.
        if (Engine.FrameNumber() == m_lastFrame) return true;
        m_lastFrame = Engine.FrameNumber();
        m_gameTime += Engine.GetFrameTime();
        ++m_framesAfterReady;
        DrawTheLastFramesForTheShot();
        WatchExplosions(true);
        g_heardChat.Watch();
        g_fireWatch.Watch(m_gameTime);
        for (Hold& h : m_o.holds)
            if (h.down && m_gameTime >= h.start + h.seconds) {
                Press(h.code, false);
                h.down = false;
                h.done = true;
            }
        if (!AimUseTarget()) return false;
        PressDueHolds();
        RunDueConsoleLines();
        SendDueInput();
        if (!RunDueKills()) return false;
        SaveWorldWhenDue();
        if (!LookWhenDue()) return false;
        return !Finished();
    }

    bool Finished() const {
        return m_ready && m_framesAfterReady >= m_o.frames && m_gameTime >= m_o.seconds;
    }
    bool Ready() const { return m_ready; }
    int Explosions() const { return m_explosions; }
    const std::string& Error() const { return m_error; }

private:
    // An undrawn run that saves its last frame draws its last few again: a
    // fixed step tells how many frames are left (the engine may run one more
    // when it holds a frame's time back, which only costs a drawn frame).
    // A projector's shadow map is kept from frame to frame until something
    // it lights moves: drawn while no draw reached a pixel, it holds nothing,
    // so each is drawn anew for the frames drawn again.
    void DrawTheLastFramesForTheShot() {
        if (!m_o.undrawn || m_o.shot.empty() || m_o.step <= 0 || m_drawingAgain) return;
        const double byTime = std::ceil((m_o.seconds - m_gameTime) / m_o.step);
        const double left = std::max(double(m_o.frames - m_framesAfterReady), byTime);
        if (left > kShotFramesDrawn) return;
        plat::gfx::SetDrawingDiscarded(false);
        m_drawingAgain = true;
        for (ObjectSlot& slot : Engine.Objects())
            if (slot.m_bUsed && slot.m_nType == OT_PROJECTOR) slot.m_bProjectorDrawn = 0;
    }
    static constexpr double kShotFramesDrawn = 3;

    bool WaitForReady() {
        if (Engine.WorldReady()) {
            m_ready = true;
            m_lastFrame = Engine.FrameNumber();
            DrawTheLastFramesForTheShot();
            WatchExplosions(false);
            if (m_o.seeded) plat::SeedRandom(m_o.seed);
            if (!AimUseTarget()) return false;
            PressDueHolds();
            RunDueConsoleLines();
            SendDueInput();
            if (!RunDueKills()) return false;
            SaveWorldWhenDue();
            if (!LookWhenDue()) return false;
            return !Finished();
        }
        if (!Engine.WorldToStart()[0] && !Engine.SwitchingWorld() && !Engine.WorldLoaded()) {
            m_error = "the world could not be loaded";
            return false;
        }
        if (Engine.FrameNumber() != m_lastFrame) {
            m_lastFrame = Engine.FrameNumber();
            ++m_framesWaited;
        }
        if (m_framesWaited >= m_o.readyFrames) {
            m_error = "no world was ready after " + std::to_string(m_o.readyFrames) + " frames";
            return false;
        }
        if (plat::PerfSeconds() - m_start > kReadyTimeLimit) {
            m_error = "the world did not become ready in time";
            return false;
        }
        return true;
    }

    // An effect started with an explosion's power set the explosion off as it
    // started (the effect manager hands it to the engine then), and it lives
    // for a few frames at least: a slot seen holding one that did not at the
    // frame before is one more explosion. At the first ready frame the table
    // is only taken in: what lives then went off before.
    void WatchExplosions(bool count) {
        for (int i = 0; i < CFX::MAX_FX; ++i) {
            const strFX& fx = FX.m_FX[i];
            const bool blast = fx.active && fx.explosionPower > 0.0f;
            if (count && blast && !m_blast[i]) ++m_explosions;
            m_blast[i] = blast;
        }
    }

    // Works the player's use key on the named object: the frame that saw the
    // key go down triggers its action, as the key does on the crosshair's
    // target (the crosshair's probe chooses that one anew every frame, so the
    // named object cannot simply be put there). False, with the error set,
    // when no object has that name.
    bool AimUseTarget() {
        if (m_o.useTarget.empty()) return true;
        HOBJECT h = Engine.FindObject(m_o.useTarget.c_str());
        if (!h) {
            m_error = "--use-target: no object is named " + m_o.useTarget;
            return false;
        }
        const bool down = CmdMgr.IsActionDown(CPlayer::kActionUse, 0);
        if (down && !m_useKeyDown) EngineObject.TriggerAction(h, true);
        m_useKeyDown = down;
        return true;
    }

    // Turns the view, through the mouse's yaw and pitch the player reads at
    // the next frame, from the eye to the middle of what the latest due --look
    // names. False, with the error set, when at its frame nothing has that
    // name; something that is gone later (a corpse removed) leaves the view
    // as it was.
    bool LookWhenDue() {
        const Look* due = nullptr;
        for (const Look& look : m_o.looks)
            if (m_framesAfterReady >= look.frame && (!due || look.frame >= due->frame)) due = &look;
        if (!due) return true;
        Vec3 aim;
        if (!LookPoint(due->name, aim)) {
            if (due != m_looked) {
                m_error = "--look: no character or object is named " + due->name;
                return false;
            }
            return true;
        }
        m_looked = due;
        const Vec3 to = aim - Camera.m_vPosition;
        const double across = std::hypot(double(to.x), double(to.z));
        if (across <= 0 && to.y == 0) return true;
        // Yaw from +Z towards +X, pitch positive looking down, as the mouse keeps them.
        Mouse.m_Current.yaw = std::atan2(double(to.x), double(to.z));
        Mouse.m_Current.pitch = std::atan2(-double(to.y), across);
        return true;
    }

    // The middle of the named character's body (its skinned box), else the
    // middle of the skinned box of the skinned object of that name, else the
    // position of the object of that name. False when none is there.
    static bool LookPoint(const std::string& name, Vec3& aim) {
        if (const strpostac* c = PostacMgr.FindCharacterByName(name.c_str())) {
            const HOBJECT body = c->hObject;
            if (!body || !body->m_bUsed) return false;
            if (body->m_nType == OT_SKINMESH && body->pObject) {
                const auto& mesh = *static_cast<const ESkinMesh*>(body->pObject);
                aim = (mesh.m_vMin + mesh.m_vMax) * 0.5f;
            } else {
                aim = c->vPos + Vec3{0, kBodyMiddle, 0};
            }
            return true;
        }
        HOBJECT h = Engine.FindObject(name.c_str());
        if (!h) return false;
        if (h->m_nType == OT_SKINMESH && h->pObject) {
            const auto& mesh = *static_cast<const ESkinMesh*>(h->pObject);
            aim = (mesh.m_vMin + mesh.m_vMax) * 0.5f;
            return true;
        }
        aim = h->m_vPosition;
        return true;
    }

    // Presses the held actions whose time has come.
    void PressDueHolds() {
        for (Hold& h : m_o.holds) {
            if (h.down || h.done || h.seconds <= 0 || m_gameTime < h.start) continue;
            Press(h.code, true);
            h.down = true;
        }
    }

    void RunDueConsoleLines() {
        for (ConsoleLine& line : m_o.consoleLines) {
            if (line.done || m_framesAfterReady < line.frame) continue;
            Console.ExecuteLine(line.command.c_str());
            line.done = true;
        }
        // --mark: at once on the output, for a test that watches the run.
        for (ConsoleLine& mark : m_o.marks) {
            if (mark.done || m_framesAfterReady < mark.frame) continue;
            std::printf("mark %s\n", mark.command.c_str());
            // A session's lines as they stand now: a joiner's players are
            // gone from its end report once the host has left.
            if (!Multi.IsSinglePlayer()) {
                ReportSession();
                ReportPlay();
            }
            std::fflush(stdout);
            mark.done = true;
        }
    }

    // --- input events ---
    // Sends the input events whose frame has come, in the order given, and
    // after them an input tick: the mouse and the keyboard state take events
    // in at a tick, so the next frame sees them whatever the timer's pace.
    void SendDueInput() {
        bool sent = false;
        // A pointer move starts where the ones sent before it in this frame end.
        double yaw = Mouse.m_Current.yaw, pitch = Mouse.m_Current.pitch;
        for (InputEvent& e : m_o.inputs) {
            if (e.done || m_framesAfterReady < e.frame) continue;
            e.done = true;
            sent = true;
            const bool down = e.kind == InputEvent::Kind::Down;
            if (e.kind != InputEvent::Kind::Point) {
                if (e.button >= 0) SendButton(e.button, down);
                else SendKey(e.scancode, down);
                continue;
            }
            const PointerScale scale = PointerScale::Now();
            plat::Event motion;
            motion.kind = plat::EventKind::MouseMotion;
            motion.dx = int(PointerScale::Counts(yaw, e.x, 1024.0, scale.yawPerCount));
            motion.dy = int(PointerScale::Counts(pitch, e.y, 768.0, scale.pitchPerCount));
            yaw += motion.dx * scale.yawPerCount;
            pitch += motion.dy * scale.pitchPerCount;
            plat::InjectEvent(motion);
        }
        if (!sent) return;
        plat::Event tick;
        tick.kind = plat::EventKind::InputTick;
        plat::InjectEvent(tick);
    }

    // Writes the world once its frame has come, with the world-wide values the
    // loader kept; a name outside the data tree's worlds folder, or a file
    // that cannot be written, gets a console line.
    void SaveWorldWhenDue() {
        if (m_o.saveWorldFrame < 0 || m_worldSaved || m_framesAfterReady < m_o.saveWorldFrame) return;
        m_worldSaved = true;
        const char* name = m_o.saveWorldName.c_str();
        if (!EWorldMgr::IsWorldFileName(name)) {
            Console.PrintConcat3("--save-world: ", name, " is no world file under worlds\\, nothing written");
            return;
        }
        const Vec3 sky{WorldMgr.m_fSkyLightAngles[0], WorldMgr.m_fSkyLightAngles[1], WorldMgr.m_fSkyLightAngles[2]};
        const Vec3 flare{WorldMgr.m_fLensFlareAngles[0], WorldMgr.m_fLensFlareAngles[1],
                         WorldMgr.m_fLensFlareAngles[2]};
        if (!WorldMgr.SaveWorld(name, WorldMgr.m_bFogInGame, sky, flare, WorldMgr.m_bSkyMeshGiven))
            Console.PrintConcat3("--save-world: ", name, " could not be written");
    }

    // The kills and rigid-body drops whose frame has come. False, with the
    // error set, when one names no skinned object or a bone its skeleton
    // lacks, or the body cannot fall.
    bool RunDueKills() {
        for (Kill& kill : m_o.kills) {
            if (kill.done || m_framesAfterReady < kill.frame) continue;
            kill.done = true;
            if (!KillNow(kill)) return false;
        }
        for (RigidRagDoll& drop : m_o.ragDolls) {
            if (drop.done || m_framesAfterReady < drop.frame) continue;
            drop.done = true;
            if (!DropNow(drop)) return false;
        }
        return true;
    }

    // The skinned mesh of the object of that name; null, with the error set
    // for the switch, when there is none.
    ESkinMesh* SkinnedObject(const std::string& name, const char* option) {
        HOBJECT h = Engine.FindObject(name.c_str());
        if (!h || h->m_nType != OT_SKINMESH || !h->pObject) {
            m_error = std::string(option) + ": no skinned object is named " + name;
            return nullptr;
        }
        return static_cast<ESkinMesh*>(h->pObject);
    }

    // False, with the error set, when the name is no skinned object's or its
    // rag doll cannot be built.
    bool DropNow(const RigidRagDoll& drop) {
        ESkinMesh* mesh = SkinnedObject(drop.name, "--ragdoll");
        if (!mesh) return false;
        mesh->StartRigidBodyRagDoll(nullptr);
        if (!mesh->m_pRigidBodyRagDoll || mesh->m_iLayerMode[0] != LAYER_RIGID_RAGDOLL) {
            m_error = "--ragdoll: the rigid-body rag doll of " + drop.name + " could not be built (see the console)";
            return false;
        }
        return true;
    }

    bool KillNow(const Kill& kill) {
        ESkinMesh* mesh = SkinnedObject(kill.name, "--kill");
        if (!mesh) return false;
        strSkinMeshNode* node = nullptr;
        if (!kill.bone.empty() && (!mesh->FindNode(kill.bone.c_str(), &node) || !node)) {
            m_error = "--kill: " + kill.name + " has no bone named " + kill.bone;
            return false;
        }
        // The shot is aimed before the body goes limp, at the pose it stood in.
        IntersectResult shot;
        Vec3 direction{};
        if (node) {
            const Vec3 start = Camera.m_vPosition;
            const Vec3 through = node->mCombined.Row3(3);
            direction = Normalize(through - start);
            const Vec3 end = through + direction * kShotBeyondBone;
            IntersectQuery query;
            query.m_pStart = &start;
            query.m_pEnd = &end;
            IntersectSegment.Intersect(&query, &shot);
        }
        mesh->StartPhysicsOLD(20, 0.9f, true, true);
        if (mesh->m_iLayerMode[0] != LAYER_PARTICLE_RAGDOLL) {
            m_error = "--kill: " + kill.name + " has no rag doll to fall with (see the console)";
            return false;
        }
        if (node) {
            mesh->RagDollHit(&shot.m_SkinHit, &direction);
        } else {
            Vec3 forward{Camera.m_vForward.x, 0, Camera.m_vForward.z};
            const Vec3 throwBy = (Normalize(forward) + Vec3{0, kThrowUp, 0}) * kThrowScale;
            mesh->AddRagDollVelocity(&throwBy);
        }
        return true;
    }

    // A character's body middle above its feet when it has no skinned box.
    static constexpr float kBodyMiddle = 64.0f;
    // How far past the bone the shot reaches, so it passes through the body.
    static constexpr float kShotBeyondBone = 200.0f;
    // A body killed without a shot falls away from the camera and a little up.
    static constexpr float kThrowUp = 0.45f;
    static constexpr float kThrowScale = 0.4f;

    Options& m_o;
    bool m_ready = false;
    int m_lastFrame = 0;
    bool m_useKeyDown = false;   // the use key as the last frame left it
    const Look* m_looked = nullptr;   // the --look last aimed at
    long m_framesAfterReady = 0;
    bool m_drawingAgain = false;   // an undrawn run's last frames reach their pixels
    long m_framesWaited = 0;
    bool m_worldSaved = false;
    double m_gameTime = 0.0;
    int m_explosions = 0;
    bool m_blast[CFX::MAX_FX] = {};
    double m_start = plat::PerfSeconds();
    std::string m_error;
};

// The run once the program is up; returns the exit status. The program is
// finished by the caller.
// What a loaded skinned model holds, summed over its parts: the bones of its
// skinned parts, their palette groups and the faces of every shadow mesh.
void ReportSkinModel(const ESkinMeshBase& base) {
    uint32_t bones = 0, groups = 0, shadowFaces = 0;
    std::vector<const plat::Frame*> pending;
    if (base.m_pFrameRoot) pending.push_back(base.m_pFrameRoot);
    while (!pending.empty()) {
        const plat::Frame* frame = pending.back();
        pending.pop_back();
        for (const plat::MeshContainer* c = frame->pMeshContainer; c; c = c->pNextMeshContainer) {
            const auto* part = static_cast<const ESkinMeshContainer*>(c);
            if (part->pSkinInfo) bones += part->NumBones;
            groups += part->NumAttributeGroups;
            if (part->pShadowMesh) shadowFaces += part->pShadowMesh->GetNumFaces();
        }
        if (frame->pFrameSibling) pending.push_back(frame->pFrameSibling);
        if (frame->pFrameFirstChild) pending.push_back(frame->pFrameFirstChild);
    }
    int sockets = 0;
    for (const strSkinMeshSocket* s = base.m_pSockets; s; s = s->pNext) ++sockets;
    int spheres = 0;
    for (const strNodePhysics& p : base.m_tNodePhysics) spheres += p.bHitSphere ? 1 : 0;
    std::printf("skinmodel %s users %d frames %d bones %u groups %u animations %zu sockets %d spheres %d "
                "shadowfaces %u\n",
                base.m_szPath, base.m_iReferenceCount, base.m_iNumFrames, bones, groups, base.m_Animations.size(),
                sockets, spheres, shadowFaces);
}

// Where a skinned object stands, what its whole-body layer plays (its
// animation, time and mode) and its world box. "-" stands for no animation.
void ReportSkinMesh(const ObjectSlot& slot, const ESkinMesh& mesh) {
    const strAnimationLayer& layer = mesh.m_Layers[0];
    const char* animation = "-";
    if (mesh.m_ppAnimations && layer.iAnimation < mesh.m_iNumAnimations && mesh.m_ppAnimations[layer.iAnimation] &&
        mesh.m_ppAnimations[layer.iAnimation]->szName[0])
        animation = mesh.m_ppAnimations[layer.iAnimation]->szName;
    std::printf("skinmesh %s %g %g %g anim %s %g mode %d box %g %g %g %g %g %g\n", slot.m_szName,
                double(mesh.m_vPosition.x), double(mesh.m_vPosition.y), double(mesh.m_vPosition.z), animation,
                layer.dTime, int(mesh.m_iLayerMode[0]), double(mesh.m_vMin.x), double(mesh.m_vMin.y),
                double(mesh.m_vMin.z), double(mesh.m_vMax.x), double(mesh.m_vMax.y), double(mesh.m_vMax.z));
}

// The textures a skinned object wears, part by part, as the registry names
// them: a substitute stands where the model names the texture it replaces.
void ReportSkinTextures(const ObjectSlot& slot, const ESkinMesh& mesh) {
    std::printf("skintextures %s", slot.m_szName);
    for (uint32_t i = 0; i < mesh.m_iNumNodes && mesh.m_pNodes; ++i) {
        const strSkinMeshNode& node = mesh.m_pNodes[i];
        if (!node.pContainer || !node.pTextureIds) continue;
        const size_t count = std::min<size_t>(node.pContainer->NumTextureNames, node.pContainer->TextureNames.size());
        for (size_t t = 0; t < count; ++t) {
            const strtexture* texture = Renderer.GetTextureByID(unsigned(node.pTextureIds[t]));
            std::printf(" %s", texture && texture->m_szName[0] ? texture->m_szName : "-");
        }
    }
    std::printf("\n");
}

// A skinned object's particle rag doll: its particles and how many of the
// named ones are bound, its two constraint counts, whether it runs and for how
// long, and the heights of its lowest and highest particles.
void ReportRagDoll(const ObjectSlot& slot, const ECharacterRagDoll& r) {
    int named = 0;
    for (const ZParticle* p : r.m_NamedParticles) named += p ? 1 : 0;
    const int count = std::clamp(r.m_iNumParticles, 0, ECharacterRagDoll::kMaxParticles);
    float lowest = 0, highest = 0;
    for (int i = 0; i < count; ++i) {
        const float y = r.m_Particles[i].m_vPos.y;
        lowest = i == 0 ? y : std::min(lowest, y);
        highest = i == 0 ? y : std::max(highest, y);
    }
    std::printf("ragdoll %s particles %d named %d distance %zu self %zu active %d elapsed %g lowest %g highest %g\n",
                slot.m_szName, r.m_iNumParticles, named, r.m_DistanceConstraints.size(),
                r.m_SelfCollisionConstraints.size(), int(r.m_bActive), r.m_dElapsed, double(lowest), double(highest));
}

// Where each rigid body's moved object is (its state's position) and whether
// it sleeps.
void ReportBodies() {
    for (uint32_t i = 0; i < RigidBodySimulation.m_iNumSlots && i < ERigidBodySimulation::kMaxSlots; ++i) {
        const ERigidBodySlot& slot = RigidBodySimulation.m_Slots[i];
        if (!slot.bUsed || !slot.pBody) continue;
        HOBJECT moved = nullptr;
        slot.pBody->GetObject(&moved);
        ERigidBodyState state{};
        slot.pBody->GetState(&state);
        std::printf("body %s %g %g %g asleep %d\n", moved && moved->m_szName[0] ? moved->m_szName : "-", state.x[0],
                    state.x[1], state.x[2], slot.pBody->IsAwake() ? 0 : 1);
    }
}

// Each joint's two objects and how far apart its anchors are.
void ReportJoints() {
    for (const ERigidBodyJoint& joint : RigidBodyJointsMgr.m_Joints) {
        if (!joint.m_bUsed) continue;
        double a[3], b[3];
        RigidBodyJointsMgr.CurrentAnchors(joint, a, b);
        const double gap = std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                                     (a[2] - b[2]) * (a[2] - b[2]));
        auto name = [](HOBJECT h) { return h && h->m_szName[0] ? h->m_szName : "-"; };
        std::printf("joint %s %s gap %g\n", name(joint.m_hObjectA), name(joint.m_hObjectB), gap);
    }
}

// Each object with an action: whether it runs and is at its destination, how
// far it has turned (a door's opening angle, else the largest of its three
// turning angles, signed) and its knob's angle, in degrees.
void ReportActions() {
    for (const ObjectSlot& slot : Engine.Objects()) {
        if (!slot.m_bUsed || !slot.pActionParams) continue;
        const ActionState& a = slot.m_Action;
        float angle = a.doorAngle;
        if (!slot.pActionParams->door) {
            angle = 0;
            for (float turned : a.angles)
                if (std::fabs(turned) > std::fabs(angle)) angle = turned;
        }
        std::printf("action %s running %d dest %d angle %g knob %g\n", slot.m_szName[0] ? slot.m_szName : "-",
                    int(a.running), int(a.atDestination), double(angle), double(a.knobAngle));
    }
}

// Each named object of the world (what the world file made, and what replaced
// its dead): whether it was killed and its hit points. The objects the game
// makes for itself (the player's body, the bodies' construction objects) are
// left out.
void ReportObjects() {
    for (const ObjectSlot& slot : Engine.Objects())
        if (slot.m_bUsed && slot.m_bWorldObject && slot.m_szName[0])
            std::printf("object %s killed %d hp %g\n", slot.m_szName, int(slot.m_bKilled), double(slot.m_fHP));
}

// Each object whose action names a character to respawn, and its count.
void ReportRespawners() {
    for (const ObjectSlot& slot : Engine.Objects())
        if (slot.m_bUsed && slot.pActionParams && slot.pActionParams->respawnCharacterName[0])
            std::printf("respawner %s count %d\n", slot.m_szName[0] ? slot.m_szName : "-",
                        int(slot.m_Action.respawnCount));
}

// Whether a cutscene plays and the name of its phase ("-" for none).
void ReportCutScene() {
    const char* phase = CutScene.GetPhaseName();
    std::printf("cutscene %d %s\n", CutScene.IsPlaying() ? 1 : 0, phase && phase[0] ? phase : "-");
}

// Each script variable, newest first, and whether it is set.
void ReportVariables() {
    for (const strzmienne* v = GameAI.FirstVariable(); v; v = v->next)
        std::printf("variable %s %d\n", v->name[0] ? v->name : "-", v->set ? 1 : 0);
}

// The weapon in hand: its item's name, the cartridges loaded and carried
// besides, and the shots the player fired in this world.
void ReportWeapon() {
    const ItemInstance* weapon = Bronie.m_pCurrentWeapon;
    if (!weapon || !weapon->desc) {
        std::printf("weapon none\n");
        return;
    }
    std::printf("weapon %s magazine %d spare %d shots %d\n", weapon->desc->Name[0] ? weapon->desc->Name : "-",
                weapon->magazine, weapon->spare, PlayerStatus.m_iShots[PlayerStatus::kWorld]);
}

// Live item records, and how many of them lie in the world; then a line for
// each one lying with its mesh, where it lies (as a dead character's weapon
// and medkit are dropped beside him).
void ReportItems() {
    int lying = 0;
    for (const ItemInstance& item : ItemMgr.m_Items)
        if (item.used && item.state == ItemInstance::kStateInWorld) ++lying;
    std::printf("items %d lying %d\n", ItemMgr.CountUsed(), lying);
    for (const ItemInstance& item : ItemMgr.m_Items) {
        if (!item.used || item.state != ItemInstance::kStateInWorld || !item.object || !item.desc) continue;
        const Vec3& at = item.object->m_vPosition;
        std::printf("item %s %g %g %g\n", item.desc->Name[0] ? item.desc->Name : "-", double(at.x), double(at.y),
                    double(at.z));
    }
}

// The characters' navigation graph: how many paths it holds and how many
// places they have together.
void ReportPaths() {
    int places = 0;
    for (const strPath* path = PathMgr.m_pPaths; path; path = path->next) places += CPathMgr::CountPlaces(path);
    std::printf("paths %d places %d\n", PathMgr.CountPaths(), places);
}

// Bullet holes: the live effects drawn with the hole's texture.
void ReportHoles() {
    const int hole = Renderer.GetTextureID(CBronie::kHoleTexture);
    int holes = 0;
    for (const strFX& fx : FX.m_FX)
        if (fx.active && hole > 0 && fx.texture == hole) ++holes;
    std::printf("holes %d\n", holes);
}

// Each object moving along a Bezier path and where it stands.
void ReportMovers() {
    for (const ObjectSlot& slot : Engine.Objects())
        if (slot.m_bUsed && slot.m_Bezier.enabled)
            std::printf("mover %s %g %g %g\n", slot.m_szName[0] ? slot.m_szName : "-", double(slot.m_vPosition.x),
                        double(slot.m_vPosition.y), double(slot.m_vPosition.z));
}

// Each character in use: where it stands, its phase ("-" for none), its
// health, whether it sees its target, the id of its current place on the
// navigation graph (-1 for none) and whether it is dead.
void ReportCharacters() {
    for (const strpostac& c : PostacMgr.Characters()) {
        if (!c.used) continue;
        std::printf("character %s %g %g %g phase %s health %g sees %d place %d dead %d\n", c.name[0] ? c.name : "-",
                    double(c.vPos.x), double(c.vPos.y), double(c.vPos.z),
                    c.pActFaza && c.pActFaza->name[0] ? c.pActFaza->name : "-", double(c.fHealth),
                    c.bSeesTarget ? 1 : 0, c.pActPlace ? int(c.pActPlace->id) : -1, c.bDead ? 1 : 0);
    }
}

// The full-screen game screen that stands in place of the world: the level's
// statistics ("levelend"), the choice of the next chapter's hero ("chapter"),
// the end of the game with its credits ("endgame"), or "none".
void ReportScreen() {
    const char* screen = MainGame.m_bLevelEndActive       ? "levelend"
                         : MainGame.m_bChapterChoiceActive ? "chapter"
                         : MainGame.m_bEndGameActive       ? "endgame"
                                                           : "none";
    std::printf("screen %s\n", screen);
}

// The multiplayer chat lines the HUD showed (their texts as it cut them),
// then those still waiting for it: the speaker's name, then the text.
void ReportChat() {
    for (const auto& [name, text] : g_heardChat.lines)
        std::printf("chat %s %s\n", name.empty() ? "-" : name.c_str(), text.c_str());
    const auto lock = Multi.LockTables();
    for (const MultiTestAccess::strChatLine& line : MultiTestAccess::Chat())
        if (line.used) std::printf("chat %s %s\n", line.name[0] ? line.name : "-", line.text);
}

// The player's ladder phase: -1 walking up to the ladder, 0 climbing, 1
// stepping off; "-" when the player is off any ladder.
void ReportLadder() {
    if (PlayerTestAccess::OnLadder())
        std::printf("ladder %d\n", int(PlayerTestAccess::LadderPhase()));
    else
        std::printf("ladder -\n");
}

// --- multiplayer session ---
// --host writes the session settings as the host pages do (the host byte set,
// the players a mode takes) and the world then starts the server; --join
// searches that host and joins its first answer as the join page does, which
// starts the host's world.
bool SetUpSession(const Options& o, std::string& world, bool& worldStarted, std::string& error) {
    worldStarted = false;
    // Both ways start from the player's profile as its file holds it, as the
    // multiplayer pages do.
    if (o.hostMode >= 0 || !o.joinAddress.empty()) Multi.LoadPlayerProfile();
    if (o.hostMode >= 0) {
        static constexpr int32_t kPlayersOfMode[4] = {2, 8, 16, 16};
        strMultiSession s;
        Multi.GetSessionSettings(&s);
        s.m_bHost = 1;
        s.m_iCurrentPlayers = 1;
        s.m_bGameStarted = 0;   // a new session has not started, whatever the file kept
        s.m_iGameMode = o.hostMode;
        s.m_iMaxPlayers = kPlayersOfMode[o.hostMode];
        s.m_iFragLimit = o.hostLimits[0];
        s.m_iTimeLimit = o.hostLimits[1];
        s.m_iScoreLimit = o.hostLimits[2];
        CopyText(s.m_szWorld, sizeof s.m_szWorld, world.c_str());
        MultiTestAccess::GameStarted() = false;
        Multi.SetSessionSettings(&s);
        Multi.SaveSessionSettings();
    }
    if (!o.joinAddress.empty()) {
        Multi.EnumHosts(o.joinAddress.c_str());
        if (MultiTestAccess::HostCount() == 0) {
            error = "--join: no host answered at " + o.joinAddress;
            return false;
        }
        // The joiner takes the host's game mode as its own and waits for the
        // host's start, as the join pages do: a joiner that kept another mode
        // would stage its world by that mode's rules.
        {
            const auto lock = Multi.LockTables();
            MultiTestAccess::Session().m_iGameMode = MultiTestAccess::Hosts()[0].session.m_iGameMode;
        }
        Multi.JoinServer(0);
        MultiTestAccess::GameStarted() = false;
        if (!MultiTestAccess::HostSelected()) {
            error = "--join: the host's session was not joined (see the console)";
            return false;
        }
        world = MultiTestAccess::JoinedSession().m_szWorld;
        worldStarted = true;
    }
    return true;
}

// The session's state, and a line per host the search found (the name with
// its blanks as underscores, so the line stays one word a field).
void ReportSession() {
    const auto lock = Multi.LockTables();
    int active = 0;
    for (int slot = 0; slot < CMulti::kMaxPlayers; ++slot) active += MultiTestAccess::Players()[slot].m_bActive ? 1 : 0;
    std::printf("session role %d mode %d slot %d active %d started %d lost %d\n", int(Multi.Role()),
                MultiTestAccess::GameMode(), MultiTestAccess::MySlot(), active, MultiTestAccess::GameStarted() ? 1 : 0,
                MultiTestAccess::SessionLost() ? 1 : 0);
    for (int i = 0; i < MultiTestAccess::HostCount(); ++i) {
        const strMultiSession& s = MultiTestAccess::Hosts()[i].session;
        std::string name = s.m_szName;
        std::replace(name.begin(), name.end(), ' ', '_');
        std::printf("host %s %d %s %d/%d\n", name.c_str(), s.m_iGameMode, s.m_szWorld, s.m_iCurrentPlayers,
                    s.m_iMaxPlayers);
    }
}

// --- multiplayer play ---
// In a session: a line per active slot (the name with its blanks as
// underscores, its team, frags, deaths, whether it is spawned and where it
// was last told to stand, in whole units), the capture value of each flag of
// map control the world has, both teams' score (its whole part) and points,
// the pickups in use and whether the game is over.
void ReportPlay() {
    const auto lock = Multi.LockTables();
    if (Multi.IsSinglePlayer()) return;
    for (int slot = 0; slot < CMulti::kMaxPlayers; ++slot) {
        const strMultiPlayer& p = MultiTestAccess::Players()[slot];
        if (!p.m_bActive) continue;
        std::string name = p.m_szName[0] ? p.m_szName : "-";
        std::replace(name.begin(), name.end(), ' ', '_');
        std::printf("slot %d name %s team %d frags %d deaths %d spawned %d %ld %ld %ld\n", slot, name.c_str(),
                    int(p.m_Team), int(p.m_iFrags), int(p.m_iDeaths), p.m_bSpawned ? 1 : 0,
                    std::lround(double(p.m_vReceivedPos.x)), std::lround(double(p.m_vReceivedPos.y)),
                    std::lround(double(p.m_vReceivedPos.z)));
    }
    for (int flag = 0; flag < CMulti::kFlags; ++flag)
        if (MultiTestAccess::Flags()[flag])
            std::printf("flag %d %.2f\n", flag, double(MultiTestAccess::Capture()[flag]));
    for (int team = 0; team < 2; ++team)
        std::printf("team %d score %d points %d\n", team, int(MultiTestAccess::TeamScore()[team]),
                    int(MultiTestAccess::TeamPoints()[team]));
    int pickups = 0;
    for (const MultiTestAccess::strPickup& pickup : MultiTestAccess::Pickups()) pickups += pickup.used ? 1 : 0;
    std::printf("pickups %d\n", pickups);
    std::printf("gameover %d\n", MultiTestAccess::GameOver() ? 1 : 0);
}

int RunWorld(Options& o) {
    std::string inputError;
    if (!ResolveInputKeys(o, inputError)) return Fail(kExitUsage, inputError);
    for (Hold& h : o.holds) {
        const int32_t* binding = CmdMgr.m_Bindings[h.action];
        h.code = binding[0] ? binding[0] : binding[1];
        if (h.code <= 0 || h.code > 258) return Fail(kExitFailed, "the action " + h.name + " has no key bound");
        h.code += h.offset;
        if (h.code > 258) return Fail(kExitFailed, "the action " + h.name + " has no key at that offset");
    }
    // The start-up has read the stored options (save\keys.cfg) by now and
    // nothing reads them again while the game runs, so these hold for the run;
    // the world, entered later, creates the post-processing with them.
    for (const Setting& s : o.settings) {
        if (s.flag) *s.flag = s.on;
        else *s.value = s.number;
    }
    std::string world = o.world.empty() ? std::string(GameSettings.runworld) : o.world;
    // The settings may open the menu instead of a world; the harness runs the
    // world it was given, as a player would by leaving the menu for the game.
    Menu.Off();
    RigidBodyJointsMgr.m_bGlobalSolve = o.globalJoints;
    // --movie: the movie plays first, as one would before a level, and in real
    // time: a stepped clock moves only between the world's frames.
    if (!o.movie.empty()) {
        if (o.step > 0) plat::SetPerfSecondsSource({});
        Movie.Play(o.movie.c_str());
        if (o.step > 0) plat::SetPerfSecondsSource([] { return g_stepClock; });
    }
    bool sessionStartedWorld = false;
    std::string sessionError;
    if (!SetUpSession(o, world, sessionStartedWorld, sessionError)) return Fail(kExitFailed, sessionError);
    if (!sessionStartedWorld) Engine.StartWorld(world.c_str());

    Run run(o);
    RunProgramLoop([&run] { return run.AfterFrame(); });
    if (!run.Error().empty()) return Fail(kExitFailed, run.Error() + ": " + world);
    // The game may end the run itself once its world was ready (the menu's
    // Quit, a script's "quit"), as it would end the program, and so may the
    // system's request to end (SIGTERM, the quit event): that run is whole.
    // Nothing else leaves the loop early without an error.
    if (!run.Finished() && !run.Ready())
        return Fail(kExitFailed, "the program ended before the frames were run");

    if (!o.shot.empty()) {
        std::error_code ec;
        fs::path file = fs::absolute(o.shot, ec);
        if (ec || !g_pD3DInterface || !plat::gfx::SaveSurfaceToBmp(*g_pD3DInterface, g_pMainRenderTarget.Get(),
                                                                    file.string()))
            return Fail(kExitFailed, "the last frame could not be saved to " + o.shot);
    }
    if (o.report) {
        // Where the player's body stands (the origin until the game has placed
        // it), its health and whether it is dead.
        std::printf("player %g %g %g health %g dead %d\n", double(Player.Position().x),
                    double(Player.Position().y), double(Player.Position().z), double(PlayerStatus.m_fHealth),
                    PlayerStatus.m_bDead ? 1 : 0);
        std::printf("objects %d\n", Engine.GetObjectCount());
        std::printf("fps %.1f\n", double(Engine.FPS()));
        for (const ESkinMeshBase* base : SkinMeshMgr.m_tSkinMeshes)
            if (base) ReportSkinModel(*base);
        for (const ObjectSlot& slot : Engine.Objects())
            if (slot.m_bUsed && slot.m_nType == OT_SKINMESH && slot.pObject) {
                const auto& mesh = *static_cast<const ESkinMesh*>(slot.pObject);
                ReportSkinMesh(slot, mesh);
                ReportSkinTextures(slot, mesh);
                if (mesh.m_pRagDoll) ReportRagDoll(slot, *mesh.m_pRagDoll);
            }
        ReportBodies();
        ReportJoints();
        ReportActions();
        std::printf("camera %g %g %g fov %g timescale %g\n", double(Camera.m_vPosition.x),
                    double(Camera.m_vPosition.y), double(Camera.m_vPosition.z), double(GameSettings.m_fCurrentFOV),
                    double(GameSettings.GlobalTimeSpeed));
        ReportObjects();
        ReportRespawners();
        std::printf("fx live %d rendered %d limited %d\n", FX.CountLive(), FX.m_nRendered, FX.m_nLimited);
        std::printf("rain drops %d sheets %d\n", Opady.m_nDropQuads, Opady.m_nSheetQuads);
        std::printf("flare shown %d\n", int(LensFlare.m_bShown));
        std::printf("skymaps %d\n", SkyProjector.m_nMapsDrawn);
        ReportCutScene();
        ReportVariables();
        ReportMovers();
        ReportWeapon();
        ReportItems();
        ReportHoles();
        std::printf("explosions %d\n", run.Explosions());
        ReportPaths();
        ReportCharacters();
        g_fireWatch.Report();
        ReportScreen();
        ReportLadder();
        ReportChat();
        // The pictures the movie of --movie showed.
        if (!o.movie.empty()) std::printf("movie frames %d\n", Movie.m_nFramesShown);
        ReportSession();
        ReportPlay();
        // --- input events ---
        // Whether the menu is on and its page, and the world file loaded last.
        std::printf("menu %d page %d\n", Menu.IsOn() ? 1 : 0, int(Menu.m_iPage));
        std::printf("world %s\n", Engine.CurrentWorld()[0] ? Engine.CurrentWorld() : "-");
        // The console's loading screen: whether a loading block runs, whether the
        // world is drawn, and the meshes made in the block against the world's.
        const LoadingScreen& loading = Console.GetLoadingScreen();
        std::printf("loading active %d ready %d meshes %u of %u\n", loading.IsActive() ? 1 : 0,
                    Engine.WorldReady() ? 1 : 0, loading.GetLoadedMeshes(), loading.GetExpectedMeshes());
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    std::string error;
    if (!ParseArgs(argc, argv, o, error)) return Fail(kExitUsage, error);
    std::error_code ec;
    if (!fs::is_directory(o.data, ec)) return Fail(kExitUsage, "no data tree at " + o.data);

    // Headless unless the caller chose a video driver; the dialog answers Start.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    setenv("ZORV_STARTUP", "start", 1);
    plat::SetDataRoot(fs::absolute(o.data, ec).string());
    if (o.step > 0) plat::SetPerfSecondsSource([] { return g_stepClock; });
    plat::gfx::SetDrawingDiscarded(o.undrawn);

    plat::InstanceLock instance;
    std::string problem;
    switch (TakeInstanceLock(instance, problem)) {
    case InstanceStart::Taken: break;
    case InstanceStart::OtherCopy: return Fail(kExitFailed, "another copy of the game runs on " + o.data);
    case InstanceStart::Unusable: return Fail(kExitFailed, problem);
    }

    BeginProgram();
    int status = kExitOk;
    if (StartProgram(status)) {
        status = RunWorld(o);
        FinishProgram();
    } else {
        Fail(kExitFailed, "the program did not start (status " + std::to_string(status) + ")");
        status = status ? status : kExitFailed;
    }
    EndProgram();
    return status;
}
