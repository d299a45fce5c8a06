#pragma once
// Small components for the engine tests: each writes what happens to it into
// a shared journal, so a test can compare the whole order of events.
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/backend/headless/Harness.h"

namespace probes {

using Journal = std::vector<std::string>;

// Records every lifecycle hook as "<id>:<hook>".
struct Probe : eng::Behaviour<Probe> {
    Journal* journal = nullptr;
    std::string id = "p";
    bool logUpdates = true;

    Probe() = default;
    // Given at construction so that the hooks run while adding are seen.
    Probe(Journal* j, std::string name, bool updates) : journal(j), id(std::move(name)), logUpdates(updates) {}

    void note(const std::string& what) {
        if (journal) journal->push_back(id + ":" + what);
    }
    void onCreate() override { note("create"); }
    void onEnable() override { note("enable"); }
    void onStart() override { note("start"); }
    void onUpdate() override {
        if (logUpdates) note("update");
    }
    void onDisable() override { note("disable"); }
    void onDestroy() override { note("destroy"); }
    void onPause(bool paused) override { note(paused ? "pause" : "resume"); }
    void onQuit() override { note("quit"); }
};

inline Probe& addProbe(eng::Object& o, Journal& j, std::string id, bool logUpdates = true) {
    return o.add<Probe>(&j, std::move(id), logUpdates);
}

// Counts trigger callbacks and remembers the partners' object names.
struct Contacts : eng::Behaviour<Contacts> {
    int enter = 0, stay = 0, exit = 0;
    std::vector<std::string> events;  // "enter:<other>", ...
    void onTriggerEnter(eng::Collider& c) override {
        ++enter;
        events.push_back("enter:" + c.object().name);
    }
    void onTriggerStay(eng::Collider& c) override {
        ++stay;
        events.push_back("stay:" + c.object().name);
    }
    void onTriggerExit(eng::Collider& c) override {
        ++exit;
        events.push_back("exit:" + c.object().name);
    }
};

}  // namespace probes
