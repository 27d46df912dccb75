#pragma once

// A program that links test_failing_new has its operator new replaced. For one thread only.

namespace test {

/// Counts down with each `new`, and fails the one that brings it to 0.
extern int newsUntilFailure;

}  // namespace test
