/*
 * Stores the added texts as a trie, one node per distinct prefix, with node 0 as the root. add()
 * only grows the trie; build() then fills m_root and sets the links level by level. Before the
 * first build() m_root is all 0, so a scan finds nothing.
 */
#include "keyword_automaton.h"

#include <algorithm>
#include <deque>

KeywordAutomaton::KeywordAutomaton() : m_nodes(1), m_root(0x10000, 0) {}

int KeywordAutomaton::child(int node, char16_t c) const
{
    const auto &edges = m_nodes[size_t(node)].edges;
    if (edges.size() <= 8) {
        for (const auto &[unit, next] : edges) {
            if (unit == c)
                return next;
        }
        // 0 can mean "no edge" because no edge leads back to the root.
        return 0;
    }
    const auto it = std::lower_bound(edges.begin(), edges.end(), c,
                                     [](const std::pair<char16_t, int> &e, char16_t v) { return e.first < v; });
    return it != edges.end() && it->first == c ? it->second : 0;
}

int KeywordAutomaton::add(QStringView text)
{
    const int id = m_count++;
    if (text.isEmpty())
        return id;
    int node = 0;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        auto &edges = m_nodes[size_t(node)].edges;
        const auto it = std::lower_bound(edges.begin(), edges.end(), c,
                                         [](const std::pair<char16_t, int> &e, char16_t v) { return e.first < v; });
        if (it != edges.end() && it->first == c) {
            node = it->second;
            continue;
        }
        const int next = int(m_nodes.size());
        // The edge goes in before m_nodes grows, as growing may move the nodes and leave edges and
        // it dangling.
        edges.insert(it, {c, next});
        m_nodes.emplace_back();
        node = next;
    }
    m_nodes[size_t(node)].ids.push_back(id);
    return id;
}

void KeywordAutomaton::build()
{
    std::fill(m_root.begin(), m_root.end(), 0);
    std::deque<int> queue;
    for (const auto &[unit, next] : m_nodes[0].edges) {
        m_root[unit] = next;
        m_nodes[size_t(next)].fail = 0;
        queue.push_back(next);
    }
    while (!queue.empty()) {
        const int node = queue.front();
        queue.pop_front();
        Node &n = m_nodes[size_t(node)];
        // The fail node is shallower, so its link is already set: with "he" and "shed", node "she"
        // has no ids and links to "he".
        n.outputLink = !n.ids.empty() ? node : m_nodes[size_t(n.fail)].outputLink;
        for (const auto &[unit, next] : n.edges) {
            m_nodes[size_t(next)].fail = step(n.fail, unit);
            queue.push_back(next);
        }
    }
}
