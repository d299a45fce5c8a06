#pragma once
namespace eng {

enum class Reachability { NotReachable, ViaCarrier, ViaLocalNetwork };

struct Network {
    // Set by the backend each frame (or by a test).
    static inline Reachability reachability = Reachability::NotReachable;
};

}  // namespace eng
