#pragma once

// A browser's page in the history: each finished load a visit, each title on
// the entry of its address, and the write window that gathers a page's bursts
// of titles and looping loads into few writes of app-data.json (the rules of
// gathering are in browser/history_writes.h). Every write goes through the
// app-data write queue, so no load or title event waits for the disk.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/app.h"

namespace wispane {

// The history entry of a finished load of browser `id`: titled with the
// page's title when one arrived during the load, else with its address. A
// looping page's visit goes into the entry `fold_into` (its own newest)
// instead of a new one. A visit that cannot be stored is written as
// "HISTORY_RECORD_ERROR id={} error={}".
void record_visit(App& app, std::uint64_t id, std::optional<std::string> fold_into);

// A title puts itself on the newest history entry of the page's address; a
// blank one changes nothing. Every failure is dropped.
void retitle_history(App& app, std::uint64_t id, const std::string& title);

// Writes what every browser's page still holds for the history (titles and
// looping visits waiting for their write window) into the app-data write
// queue: at quit, before the queue is waited for.
void flush_all_held_history(App& app);

}  // namespace wispane
