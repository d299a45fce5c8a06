#pragma once
namespace eng {

enum class Reachability { NotReachable, ViaCarrier, ViaLocalNetwork };

struct Network {
    // Set by the backend each frame (or by a test).
    static inline Reachability reachability = Reachability::NotReachable;
    // Asks the system. On Linux: reachable through the local network when an
    // interface other than loopback is up and has an address. In a browser:
    // what the browser says (navigator.onLine; true under node).
    static Reachability probe();
};

}  // namespace eng
