/*
 * Keeps a list of controls and copies its font onto each of them: once when a control joins, and
 * again whenever the font's OnChange fires. Controls join and leave through their own setters and
 * destructors.
 */
#include "platform/packs/dxCore.h"

#include <algorithm>

using namespace vcl;

namespace packs {

TdxManager::TdxManager(TComponent* owner) : QObject(nullptr), TComponent(this, owner) {
    font_.OnChange = [this] { FontChanged(); };
}

TControl* TdxManager::Clients(int index) const {
    if (index < 0 || index >= ClientCount())
        throw ListIndexError(index);
    return clients_[static_cast<std::size_t>(index)];
}

void TdxManager::AddClient(TControl* client) {
    // A client added twice is listed once, but it still gets the font again.
    if (std::find(clients_.begin(), clients_.end(), client) == clients_.end()) clients_.push_back(client);
    client->Font()->Assign(font_);
}

void TdxManager::RemoveClient(TControl* client) {
    // Removing a client that is not listed does nothing.
    clients_.erase(std::remove(clients_.begin(), clients_.end(), client), clients_.end());
}

void TdxManager::FontChanged() {
    for (TControl* client : clients_)
        client->Font()->Assign(font_);
}

} // namespace packs
