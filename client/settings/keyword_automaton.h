#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <vector>

// Finds many texts in one pass over a text (Aho-Corasick over UTF-16 code units). Each added
// text gets an id; scan() reports the ids found, and stops when the callback says so.
class KeywordAutomaton {
public:
    KeywordAutomaton();

    // Ids count from 0 in the order of adding; empty texts are never found.
    int add(QStringView text);
    // Links the texts for scanning; add() after it needs another build().
    void build();
    bool isEmpty() const { return m_count == 0; }

    // Calls found(id) for each occurrence until it answers true; answers whether it did.
    // lowerAscii: ASCII capitals are read as small letters.
    template <typename Found> bool scan(QStringView text, Found &&found, bool lowerAscii = false) const
    {
        int state = 0;
        for (const QChar ch : text) {
            char16_t c = ch.unicode();
            if (lowerAscii && c >= u'A' && c <= u'Z')
                c = char16_t(c + 32);
            state = step(state, c);
            for (int n = m_nodes[size_t(state)].outputLink; n > 0;
                 n = m_nodes[size_t(m_nodes[size_t(n)].fail)].outputLink) {
                for (const int id : m_nodes[size_t(n)].ids) {
                    if (found(id))
                        return true;
                }
            }
        }
        return false;
    }

private:
    struct Node {
        // Edges sorted by code unit.
        std::vector<std::pair<char16_t, int>> edges;
        int fail = 0;
        // The nearest node along the fail links (this one included) that ends a text; 0 for none.
        int outputLink = 0;
        std::vector<int> ids;
    };
    int child(int node, char16_t c) const;
    int step(int state, char16_t c) const
    {
        for (;;) {
            if (state == 0)
                return m_root[c];
            if (const int next = child(state, c))
                return next;
            state = m_nodes[size_t(state)].fail;
        }
    }

    std::vector<Node> m_nodes;
    // The root's edges for every code unit.
    std::vector<int> m_root;
    int m_count = 0;
};
