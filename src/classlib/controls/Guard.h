#pragma once

#include <functional>

namespace classlib {

// Every entry from Qt into our code (event handlers, slots, event filters) runs through
// here: EAbort is swallowed silently; classlib::Exception and std::exception are shown by
// the dialogs service as an error box (text = Message()/what()); nothing escapes.
void guard(const std::function<void()>& fn);

// For catch blocks: handles the exception being caught the way guard does.
// Must be called from inside a catch handler.
void HandleException();

} // namespace classlib
