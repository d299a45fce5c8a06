/*
 * Tells whether the machine has a network: the web build asks the browser, other builds walk the
 * system's interface list.
 */
#include "engine/platform/Network.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>
#endif

namespace eng {

#ifdef __EMSCRIPTEN__
// getifaddrs always fails there; the browser knows.
EM_JS(int, talvoOnline, (), {
    return (typeof navigator === 'undefined' || navigator.onLine === undefined || navigator.onLine) ? 1 : 0;
});

Reachability Network::probe() { return talvoOnline() ? Reachability::ViaLocalNetwork : Reachability::NotReachable; }
#else
Reachability Network::probe() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return Reachability::NotReachable;
    bool up = false;
    // Stops at the first usable interface. One without an address has a null ifa_addr, so that is
    // tested before sa_family is read.
    for (ifaddrs* i = list; i && !up; i = i->ifa_next) {
        if (!i->ifa_addr || !(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK)) continue;
        int fam = i->ifa_addr->sa_family;
        up = fam == AF_INET || fam == AF_INET6;
    }
    freeifaddrs(list);
    return up ? Reachability::ViaLocalNetwork : Reachability::NotReachable;
}
#endif

}  // namespace eng
