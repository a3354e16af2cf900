// TextKeys: every text the user sees, by label (">GameName", ">MMNewGame"),
// loaded from "scripts\text_keys.txt", and the label expansion that the line
// reader applies to every line of every text data file.
#pragma once
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

// One label of the file, in file order.
struct strtext {
    std::string label;   // with its leading '>', at most 255 characters
    std::string text;
};

// The class and its one global object share the name (`TextKeys.GetText`);
// say `class TextKeys` where the type itself is meant.
class TextKeys {
public:
    static constexpr size_t kMaxLabel = 255;
    static constexpr size_t kMaxToken = 127;
    static constexpr size_t kMaxExpanded = 4095;
    // Lines "!labels.txt" takes from one load: a label repeated n times gives
    // n(n-1)/2 of them, and a small damaged file would keep the program
    // writing for hours.
    static constexpr int kMaxDuplicateLines = 256;
    static constexpr const char* kMissingText = "Podegraj sobie text_keys.txt!";
    static constexpr const char* kFileName = "scripts\\text_keys.txt";

    TextKeys() = default;
    virtual ~TextKeys() = default;

    // Loads the file (missing: no labels). Duplicates are logged to "!labels.txt",
    // kMaxDuplicateLines lines at most and then one that says so.
    void Init(const char* fileName = kFileName);
    void Shutdown();

    // The text of a label, compared ignoring the case of A-Z; the last definition
    // wins; an unknown label gives "Podegraj sobie text_keys.txt!".
    const char* GetText(const char* label) const;

    // Replaces, in place, every label token of the line ('>' up to the next blank,
    // at most 127 characters, matched case-sensitively) by its text. Unknown
    // tokens stay. The result is cut to fit the caller's buffer of `capacity`
    // bytes (and to 4095 characters).
    void ExpandLabels(char* line, size_t capacity) const;

    size_t Count() const { return m_Texts.size(); }

private:
    void Add(const std::string& label, const std::string& text);

    std::vector<strtext> m_Texts;
    // Label -> index of its last definition, exact and ASCII-lowered.
    std::unordered_map<std::string, size_t> m_Exact;
    std::unordered_map<std::string, size_t> m_NoCase;
    std::unordered_map<std::string, int> m_Definitions;   // ASCII-lowered label -> count
    int m_nDuplicateLines = 0;   // written to "!labels.txt" by this load
};

extern class TextKeys TextKeys;
