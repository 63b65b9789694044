#pragma once

class QLayout;

namespace tavlin {

// Empties a layout that code refills: each widget leaves the layout at once, hidden, and is deleted once
// control is back in the event loop, since the press that asked for the refill may still be running in
// one of them.
void ClearLayoutLater(QLayout* layout);

}  // namespace tavlin
