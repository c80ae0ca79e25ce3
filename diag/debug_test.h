#pragma once

// The "test" command: built-in functional checks chosen from a menu.
class DebugTest {
 public:
  void LaunchTests();
};
