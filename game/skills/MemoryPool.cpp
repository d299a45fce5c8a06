#include "game/skills/MemoryPool.h"

namespace talvo {

void MemoryPool::Create(eng::Object& original, int count, eng::Object& pack) {
    Dispose();
    table.emplace();
    table->reserve(size_t(count > 0 ? count : 0));
    eng::World& world = original.world();
    for (int i = 0; i < count; ++i) {
        // Made inactive so that a copy's creation hooks wait for its first
        // take, and parented afterwards so the world placement is kept.
        eng::Object& copy = world.instantiateInactive(original, nullptr);
        copy.transform.setParent(&pack.transform, true);
        table->push_back({false, eng::Ref<eng::Object>(&copy)});
    }
}

eng::Object* MemoryPool::NewItem() {
    if (!table) return nullptr;
    for (Item& item : *table) {
        if (item.active) continue;
        eng::Object* copy = item.gameObject.get();
        // A copy destroyed from outside (its scene went away) cannot be lent.
        if (!copy || copy->destroyed()) continue;
        item.active = true;
        copy->setActive(true);
        return copy;
    }
    return nullptr;
}

void MemoryPool::RemoveItem(eng::Object* gameObject) {
    if (!table || !gameObject) return;
    for (Item& item : *table) {
        if (item.gameObject.get() != gameObject) continue;
        item.active = false;
        gameObject->setActive(false);
        return;
    }
}

void MemoryPool::ClearItem() {
    if (!table) return;
    for (Item& item : *table) {
        if (!item.active) continue;
        item.active = false;
        if (eng::Object* copy = item.gameObject.get()) copy->setActive(false);
    }
}

void MemoryPool::Dispose() {
    if (!table) return;
    for (Item& item : *table)
        if (eng::Object* copy = item.gameObject.get()) copy->world().destroy(*copy);
    table.reset();
}

std::vector<eng::Object*> MemoryPool::activeItems() const {
    std::vector<eng::Object*> out;
    if (!table) return out;
    for (const Item& item : *table)
        if (item.active) out.push_back(item.gameObject.get());
    return out;
}

}  // namespace talvo
