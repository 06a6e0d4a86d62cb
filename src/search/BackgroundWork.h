#pragma once

#include <functional>

// Work that may take long (a search through megabytes, a runaway regular
// expression until its time is up) runs on a thread of its own while the
// busy cursor shows and the window goes on painting; the user's input waits
// until it is done, so the text the work reads stays as it is.
class BackgroundWork
{
public:
    static void run(const std::function<void()> &work);
};
