#pragma once
// A document layer. Every item names its layer by id; of the document's layers the first listed is
// on top and is the default layer.

#include <array>
#include <cstdint>
#include <string>

#include "base/json_fwd.h"
#include "doc/chunk_list.h"
#include "doc/ids.h"

namespace vt::doc {

struct Layer {
  LayerId id;
  std::string name;
  /// Red, green, blue: the colour of the layer's frame edges, selection and guides on the canvas.
  std::array<std::uint8_t, 3> color{};
  bool visible = true;
  bool locked = false;
  bool printable = true;
  bool show_guides = true;
  bool suppress_wrap_when_hidden = false;

  friend bool operator==(const Layer&, const Layer&) = default;
};

/// The document's layers, top first: a copy (each edit's undo step holds the document before it)
/// shares the chunks of layers, and a change copies the few it writes.
using LayerList = ChunkList<Layer>;

void write_json(base::json::Out&, const Layer&);
base::json::Status read_json(const base::json::Value&, Layer&);

}  // namespace vt::doc
