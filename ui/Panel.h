// Panel: the in-game HUD. For now only the letterbox flag the console sets; the
// HUD's pictures, texts and drawing come with its own work.
#pragma once

// The class and its one global object share the name (`Panel.m_bLetterbox`); say
// `class Panel` where the type itself is meant.
class Panel {
public:
    virtual ~Panel() = default;

    bool m_bLetterbox = false;   // the wide-screen mode of cutscenes (console "WideScreen")
};

extern class Panel Panel;
