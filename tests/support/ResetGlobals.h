// test::ResetAllGlobals(): every global object of the program back to where it
// stands when the program starts, each one listed once, in ResetGlobals.cpp.
// Test fixtures call it before and after a test and then bring up only what
// the test needs (the console, a device, a world).
#pragma once

namespace test {

void ResetAllGlobals();

} // namespace test
