#ifndef QX_TYPE_ID_H
#define QX_TYPE_ID_H

#include <cstdint>

// Small process-wide ids per type, handed out in the order types first ask.
// Attribute ids and attribute-operation values are tagged with them; they
// are stable only within one run.
class QXTypeIDBase {
public:
	// Post-increments the counter: 1 on the first call, then 2, 3 and so on.
	static uint32_t GetUniqueID();
};

template <typename TYPE>
class QXTypeID : public QXTypeIDBase {
public:
	static uint32_t GetID() {
		static const uint32_t id = GetUniqueID();
		return id;
	}
};

#endif
