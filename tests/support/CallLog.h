// A recorder of the calls components note (base/CallNotes.h): while a CallLog
// lives, every noted call is kept in order; it puts the previous observer back
// when it goes. One at a time.
#pragma once
#include "base/CallNotes.h"

#include <algorithm>
#include <string>
#include <vector>

namespace test {

class CallLog {
public:
    CallLog() {
        Calls().clear();
        m_previous = SetCallObserver([](const char* call) { Calls().push_back(call); });
    }
    ~CallLog() { SetCallObserver(m_previous); }
    CallLog(const CallLog&) = delete;
    CallLog& operator=(const CallLog&) = delete;

    static std::vector<std::string>& Calls() {
        static std::vector<std::string> calls;
        return calls;
    }
    static int Count(const std::string& name) { return int(std::count(Calls().begin(), Calls().end(), name)); }
    // The recorded calls that are among `names`, in their order.
    static std::vector<std::string> Only(const std::vector<std::string>& names) {
        std::vector<std::string> out;
        for (const std::string& c : Calls())
            if (std::find(names.begin(), names.end(), c) != names.end()) out.push_back(c);
        return out;
    }
    static void Clear() { Calls().clear(); }

private:
    CallObserver m_previous = nullptr;
};

}  // namespace test
