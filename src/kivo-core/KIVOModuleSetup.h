#ifndef KIVO_MODULE_SETUP_H
#define KIVO_MODULE_SETUP_H

#include "qx-util/containers/STLContainers.h"

// One module's set-up as data: the per-context singletons it affirms, then
// the script classes it registers, each list in its fixed order. Type ids
// are drawn in the order types first ask, and a context is torn down from
// the highest id, so these orders decide the teardown order too. A module
// adds its classes to its own list; nothing is copied per module.
class KIVOModuleSetup {
public:
	using Step = void (*)();

	template <typename T>
	KIVOModuleSetup& Affirm() {
		mAffirmSteps.push_back(&AffirmStep<T>);
		return *this;
	}

	template <typename T>
	KIVOModuleSetup& Register() {
		mRegisterSteps.push_back(&T::RegisterLuaType);
		return *this;
	}

	// Affirms, then registers, into the current context.
	void Run() const;

	size_t AffirmCount() const { return mAffirmSteps.size(); }
	size_t RegisterCount() const { return mRegisterSteps.size(); }

	// The core classes that every new context registers once its runtime
	// and log manager exist and its Lua state is open.
	static const KIVOModuleSetup& CoreClasses();

private:
	template <typename T>
	static void AffirmStep() {
		T::Affirm();
	}

	STLArray<Step> mAffirmSteps;
	STLArray<Step> mRegisterSteps;
};

#endif
