#ifndef STL_CONTAINERS_H
#define STL_CONTAINERS_H

#include <functional>
#include <list>
#include <map>
#include <set>
#include <vector>

// Thin wrappers over the standard containers, with the few lookups the
// engine makes everywhere.

template <typename Key, typename Value, typename Compare = std::less<Key>>
class STLMap : public std::map<Key, Value, Compare> {
public:
	using std::map<Key, Value, Compare>::map;

	bool contains(const Key& key) const { return this->find(key) != this->end(); }

	// The stored value, or a value-initialised one (null, zero) when the key
	// is absent; never inserts.
	Value value_for_key(const Key& key) const {
		auto found = this->find(key);
		return found == this->end() ? Value() : found->second;
	}
};

template <typename Key, typename Compare = std::less<Key>>
class STLSet : public std::set<Key, Compare> {
public:
	using std::set<Key, Compare>::set;

	bool contains(const Key& key) const { return this->find(key) != this->end(); }

	// Inserts when absent; true when it inserted.
	bool affirm(const Key& key) { return this->insert(key).second; }
};

template <typename T>
class STLArray : public std::vector<T> {
public:
	using std::vector<T>::vector;
};

template <typename T>
class STLList : public std::list<T> {
public:
	using std::list<T>::list;
};

#endif
