#include "hosts/setaside.h"

#include <cstdio>

namespace fs = std::filesystem;

HostsSetAside::HostsSetAside(fs::path directory)
    : m_hostsPath(directory / "hosts")
    , m_asidePath(directory / "hosts.HKB") {}

void HostsSetAside::recoverLocked() {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(m_hostsPath, ec)) &&
        fs::exists(fs::symlink_status(m_asidePath, ec)))
        std::rename(m_asidePath.c_str(), m_hostsPath.c_str());
}

void HostsSetAside::recoverInterrupted() {
    std::lock_guard lock(m_mutex);
    if (m_depth == 0 && !m_closed)
        recoverLocked();
}

void HostsSetAside::setAsideHosts() {
    std::lock_guard lock(m_mutex);
    if (m_depth++ > 0 || m_closed)
        return;
    recoverLocked();
    std::error_code ec;
    // A copy left over from an earlier run is older than "hosts": the close-time write
    // re-created "hosts" after it.
    if (fs::exists(fs::symlink_status(m_hostsPath, ec)))
        std::remove(m_asidePath.c_str());
    m_hidden = std::rename(m_hostsPath.c_str(), m_asidePath.c_str()) == 0;
}

void HostsSetAside::restoreHosts() {
    std::lock_guard lock(m_mutex);
    if (m_depth == 0 || --m_depth > 0 || m_closed)
        return;
    // rename() replaces a "hosts" that appeared meanwhile in one step; when nothing was set
    // aside there is nothing to put back and nothing is deleted.
    if (m_hidden)
        std::rename(m_asidePath.c_str(), m_hostsPath.c_str());
    m_hidden = false;
}

int HostsSetAside::depth() const {
    std::lock_guard lock(m_mutex);
    return m_depth;
}

bool HostsSetAside::hostsHidden() const {
    std::lock_guard lock(m_mutex);
    return m_hidden;
}

void HostsSetAside::shutdown() {
    std::lock_guard lock(m_mutex);
    if (m_hidden)
        std::rename(m_asidePath.c_str(), m_hostsPath.c_str());
    m_hidden = false;
    m_closed = true;
}
