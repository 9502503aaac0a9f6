#ifndef QX_SYSTEM_CLOCK_H
#define QX_SYSTEM_CLOCK_H

// The process's one monotonic clock, in seconds. Simulation steps, touch time
// stamps and task budgets all read it, so tests can pin it to an exact value.
class QXSystemClock {
public:
	static double GetSeconds();

	// Test seam: while set, GetSeconds returns exactly this value.
	static void SetTestTime(double seconds);
	static void ClearTestTime();
};

#endif
