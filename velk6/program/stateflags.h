#pragma once
// stateFlags entries, kept with the document slots: the open modal dialogs,
// 0 while every document is being closed, and 12 + k for document slot k.

namespace documents {

enum class StateFlag : int {
    ClosingAll = 0,
    FilterDialog = 1,
    SortDialog = 2,
    PasswordPrompt = 4,
    PrintDialog = 5,
    PasswordChange = 6,
    WindowOpen = 12,
};
using enum StateFlag;

// The entry of document slot k (12 + k).
constexpr StateFlag documentFlag(int k) { return static_cast<StateFlag>(static_cast<int>(WindowOpen) + k); }

} // namespace documents
