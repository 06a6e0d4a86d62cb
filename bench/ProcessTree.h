#pragma once

#include <QtGlobal>
#include <optional>
#include <sys/types.h>

// A process and every process it started, however deep (the web engine's
// zygote, renderers, GPU and network processes among them), as Linux's
// /proc shows them.
class ProcessTree
{
public:
    struct Memory
    {
        qint64 bytes = 0;
        int processes = 0;
    };

    // The proportional set size of the whole tree: each process's own pages
    // and its share of the pages it shares with others, so that what the
    // renderers share with the zygote counts once.
    static std::optional<Memory> proportionalSetSize(pid_t root);
};
