#pragma once
// A name part of this test process's own, for its temporary folders. The
// process id alone is not enough: in the web build every process is 42.
#include <unistd.h>

#include <random>
#include <string>

namespace testtools {

inline const std::string& processTag() {
    static const std::string tag = std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}() & 0xffffff);
    return tag;
}

}  // namespace testtools
