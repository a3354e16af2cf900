// The input of a harness run through the menu: keys, pointer moves and
// clicks at frames counted from the room's first ready frame, turned into the
// harness's --input arguments, and the places of the pages' rows.
#pragma once
#include <string>
#include <vector>

namespace menuinput {

class Script {
public:
    Script& Key(long frame, const std::string& name) { return Add(frame, "key:" + name); }
    Script& Down(long frame, const std::string& name) { return Add(frame, "down:" + name); }
    Script& Up(long frame, const std::string& name) { return Add(frame, "up:" + name); }
    Script& Point(long frame, double x, double y) {
        return Add(frame, "point:" + std::to_string(int(x)) + "," + std::to_string(int(y)));
    }
    // The pointer moved there, and the button pressed two frames later and
    // let go at the next: the entry under the pointer is hovered when the
    // button comes up, which is what activates it.
    Script& Click(long frame, double x, double y) { return Point(frame, x, y).Key(frame + 2, "mouse"); }
    // Two presses on one place well within the double click's 0.4 s.
    Script& DoubleClick(long frame, double x, double y) { return Click(frame, x, y).Key(frame + 6, "mouse"); }
    // Escape over the game, then Space, which skips the background's opening
    // the first time the menu opens in a run.
    Script& Open(long frame) { return Key(frame, "Escape").Key(frame + 3, "Space"); }

    const std::vector<std::string>& Args() const { return m_args; }

private:
    Script& Add(long frame, const std::string& event) {
        m_args.push_back("--input");
        m_args.push_back(std::to_string(frame) + ":" + event);
        return *this;
    }
    std::vector<std::string> m_args;
};

// A row of the main and options pages' left column on the 1024 x 768 grid
// (one every 56 from y = 200), inside its framed button.
constexpr double kRowX = 250;
inline double RowY(int row) { return 200 + 56 * row + 16; }

} // namespace menuinput
