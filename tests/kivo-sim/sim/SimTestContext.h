#ifndef SIM_TEST_CONTEXT_H
#define SIM_TEST_CONTEXT_H

#include "kivo-core/KIVOTestContext.h"

// An engine context with the simulation library set up, on a frozen clock
// that the test moves: the simulation measures exactly the time it is given.
class SimTestContext : public KIVOTestContext {
public:
	explicit SimTestContext(double startTime = 100.0);
	~SimTestContext();

	void Advance(double seconds);
	// Moves the clock on by the seconds given, then runs one update.
	void Step(double seconds);

private:
	double mNow;
};

#endif
