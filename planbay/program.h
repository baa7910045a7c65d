#pragma once
// planbay's start: the settings block into the option state, the permission
// record, and the options dialog until it closes.
#include "planbay/form1.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace planbay {

// Builds the state and the loaded dialog from a non-empty block (the caller
// shows it). The dialog ends the event loop once its reply has gone out.
// windowMade runs as soon as the dialog object exists. With pagesLater the
// pages after the first wait for Form1::ensurePages().
std::unique_ptr<Form1> startOptions(PlanbayState& state, const QString& block,
                                    const std::function<void(Form1*)>& windowMade = {}, bool pagesLater = false);

// Main: nullopt (standard input could not be read) ends with a message; an
// empty block ends at once; otherwise runs the dialog to its end.
int run(const std::optional<QString>& commandLine);

} // namespace planbay
