// Text keys: loading "scripts\text_keys.txt", lookup and label expansion.
#include "base/TextKeys.h"

#include "base/CheckedInput.h"
#include "base/TextUtils.h"
#include "platform/Files.h"
#include "platform/Text.h"

#include <cstdio>
#include <cstring>

class TextKeys TextKeys;

namespace {


} // namespace

void TextKeys::Init(const char* fileName) {
    Shutdown();
    FILE* f = plat::OpenFile(fileName ? fileName : kFileName, "rb");
    if (!f) return;
    const char* file = fileName ? fileName : kFileName;
    char line[kWordBufferSize + 1];
    int lineNumber = 0;
    while (!std::feof(f) && !std::ferror(f)) {
        if (!ReadRawLine(f, line, kWordBufferSize)) break;
        ++lineNumber;
        // A line longer than the reader takes keeps its beginning (its text
        // then says it was too long); the rest is read past, said once, so
        // that it cannot pass for a line of its own.
        if (std::strlen(line) == size_t(kWordBufferSize)) {
            const int next = std::fgetc(f);
            if (next != EOF && next != '\n' && next != '\r') {
                for (int c = next; c != EOF && c != '\n';) c = std::fgetc(f);
                TextRecord record("text keys", file, lineNumber);
                record.Check().Fail("the line", "is longer than a text key's line");
                record.Refused("its rest");
            } else if (next != EOF) {
                std::ungetc(next, f);
            }
        }
        if (line[0] != '>') continue;
        size_t labelLen = 0;
        while (line[labelLen] && !IsBlank(line[labelLen])) ++labelLen;
        if (labelLen > kMaxLabel) {
            TextRecord record("text keys", file, lineNumber);
            record.Check().Fail("the label", "is longer than a label's field");
            record.Refused("its end");
            labelLen = kMaxLabel;
        }
        std::string label(line, labelLen);
        std::string text = RestAfterFirstWord(line);
        if (!text.empty() && text[0] == '=') text.erase(0, 1);
        for (char& c : text)
            if (static_cast<unsigned char>(c) == 0x92) c = '\'';   // typographic apostrophe
        Add(label, text);
    }
    std::fclose(f);
}

void TextKeys::Add(const std::string& label, const std::string& text) {
    std::string folded = plat::FoldedAscii(label);
    // One line for every earlier definition of the label (ignoring case).
    int& earlier = m_Definitions[folded];
    for (int i = 0; i < earlier && m_nDuplicateLines <= kMaxDuplicateLines; ++i) {
        char msg[300];
        if (m_nDuplicateLines++ < kMaxDuplicateLines)
            std::snprintf(msg, sizeof msg, "Duplicate label %s", label.c_str());
        else
            std::snprintf(msg, sizeof msg, "Duplicate labels: more than %d lines, the rest is left out",
                          kMaxDuplicateLines);
        WriteLog(msg, "!labels.txt");
    }
    ++earlier;
    m_Texts.push_back({label, text});
    m_Exact[label] = m_Texts.size() - 1;
    m_NoCase[folded] = m_Texts.size() - 1;
}

void TextKeys::Shutdown() {
    m_Texts.clear();
    m_Exact.clear();
    m_NoCase.clear();
    m_Definitions.clear();
    m_nDuplicateLines = 0;
}

const char* TextKeys::GetText(const char* label) const {
    if (!label) return kMissingText;
    auto it = m_NoCase.find(plat::FoldedAscii(label));
    if (it == m_NoCase.end()) return kMissingText;
    return m_Texts[it->second].text.c_str();
}

void TextKeys::ExpandLabels(char* line, size_t capacity) const {
    if (!line || capacity == 0) return;
    if (m_Texts.empty() || !std::strchr(line, '>')) {
        // Nothing to replace; still honour the caller's limit.
        if (std::strlen(line) >= capacity) line[capacity - 1] = 0;
        return;
    }
    size_t limit = capacity - 1;
    if (limit > kMaxExpanded) limit = kMaxExpanded;
    std::string out;
    const char* p = line;
    std::string token;
    while (*p && out.size() < limit) {
        if (*p != '>') {
            out += *p++;
            continue;
        }
        size_t len = 0;
        while (len < kMaxToken && p[len] && !IsBlank(p[len])) ++len;
        token.assign(p, len);
        auto it = m_Exact.find(token);
        if (it == m_Exact.end()) {
            out += *p++;   // the rest of the token is copied, a later '>' tried again
            continue;
        }
        out += m_Texts[it->second].text;
        p += len;
        if (!*p) break;
        out += *p++;   // the character that ended the token
    }
    if (out.size() > limit) out.resize(limit);
    std::memcpy(line, out.c_str(), out.size() + 1);
}
