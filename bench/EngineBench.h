#pragma once
// Shared settings of the engine benchmarks.
namespace bench {

// Arena area per shape in the trigger field (square units): at this
// crowding about a third of the shapes touch another one.
constexpr float kAreaPerShape = 5.0f;

}  // namespace bench
