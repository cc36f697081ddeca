#pragma once

#include <QList>
#include <QString>
#include <initializer_list>
#include <utility>

namespace platform {

// The attributes of one element start, by name. Kept in one flat array sorted by name (the order a
// map would walk them in); a document's writer stores them sorted, so reading appends in order and
// a lookup is a binary search, without a node per attribute.
class XmlAttributes {
public:
    using Entry = std::pair<QString, QString>;

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = QString;
        using difference_type = qsizetype;
        using pointer = const QString *;
        using reference = const QString &;

        const_iterator() = default;
        explicit const_iterator(const Entry *entry) : mEntry(entry) {}
        const QString &key() const { return mEntry->first; }
        const QString &value() const { return mEntry->second; }
        const QString &operator*() const { return mEntry->second; }
        const QString *operator->() const { return &mEntry->second; }
        const_iterator &operator++()
        {
            ++mEntry;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++mEntry;
            return before;
        }
        bool operator==(const const_iterator &other) const = default;

    private:
        const Entry *mEntry = nullptr;
    };
    using iterator = const_iterator;

    XmlAttributes() = default;
    XmlAttributes(std::initializer_list<Entry> entries)
    {
        for (const Entry &entry : entries)
            insert(entry.first, entry.second);
    }

    // Replaces the value of a name already there.
    void insert(const QString &name, const QString &value);
    void clear() { mEntries.clear(); }

    QString value(const QString &name, const QString &defaultValue = QString()) const
    {
        const Entry *entry = find(name);
        return entry ? entry->second : defaultValue;
    }
    bool contains(const QString &name) const { return find(name) != nullptr; }
    const_iterator constFind(const QString &name) const
    {
        const Entry *entry = find(name);
        return entry ? const_iterator(entry) : constEnd();
    }

    qsizetype size() const { return mEntries.size(); }
    qsizetype count() const { return mEntries.size(); }
    bool isEmpty() const { return mEntries.isEmpty(); }

    const_iterator begin() const { return const_iterator(mEntries.constData()); }
    const_iterator end() const { return const_iterator(mEntries.constData() + mEntries.size()); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    const_iterator constBegin() const { return begin(); }
    const_iterator constEnd() const { return end(); }

    bool operator==(const XmlAttributes &other) const { return mEntries == other.mEntries; }

private:
    const Entry *find(const QString &name) const;

    QList<Entry> mEntries;
};

} // namespace platform
