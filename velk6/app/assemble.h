#pragma once
// velk6 as the program puts it together: every subsystem installed into the
// application object, in the order the program needs. The program's main and
// the tests of the whole program both start from here.
namespace velk6 {
class Velk6App;

void assembleVelk6(Velk6App& app);

// The steps of assembleVelk6 that a partly assembled velk6 (a test of the
// start check, a benchmark) takes alone: the computation and the grid windows,
// each put into the services and into the application's installed objects.
void installComputation(Velk6App& app);
void installGridWindows(Velk6App& app);
} // namespace velk6
