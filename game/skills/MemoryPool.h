#pragma once
// A fixed-size pool of inactive copies of one template, parented under a
// pack object. Hands out the lowest-index free copy; takes copies back.
#include <optional>
#include <vector>

#include "engine/Engine.h"

namespace talvo {

class MemoryPool {
public:
    struct Item {
        bool active = false;
        eng::Ref<eng::Object> gameObject;
    };
    // Absent before Create and after Dispose.
    std::optional<std::vector<Item>> table;

    void Create(eng::Object& original, int count, eng::Object& pack);
    eng::Object* NewItem();
    void RemoveItem(eng::Object* gameObject);
    void ClearItem();
    void Dispose();
    // The copies handed out, in table order.
    std::vector<eng::Object*> activeItems() const;
};

}  // namespace talvo
