#ifndef SIM_TEST_FIXTURES_H
#define SIM_TEST_FIXTURES_H

// A context with the node and action managers and the classes of the node
// graph and the action tree, and small native classes that record what the
// graph and the tree do to them.

#include "kivo-core/KIVOTestContext.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-sim/actions/KIVOAction.h"
#include "kivo-sim/actions/KIVOActionMgr.h"
#include "kivo-sim/nodes/KIVONode.h"
#include "kivo-sim/nodes/KIVONodeMgr.h"
#include "kivo-sim/nodes/KIVOScriptNode.h"
#include "qx-util/maths/QXMetaVec3D.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

// What the fixtures did, in order.
inline std::vector<std::string>& SimJournal() {
	static std::vector<std::string> journal;
	return journal;
}

// A node with a writable float, a read-only float and a vector attribute.
// Each update journals "<name>=<value>".
class TestAttrNode : public virtual KIVONode {
public:
	typedef KIVONodeAttr<TestAttrNode> TestAttrNodeAttr;

	enum : uint32_t {
		ATTR_VALUE,
		ATTR_READ_ONLY,
		ATTR_VEC,
	};

	TestAttrNode() { SimpleRTTI<KIVONode>(this); }

	KIVOLuaClass* GetLuaClass() override { return KIVOLuaFactoryClass<TestAttrNode>::Get(); }
	const char* TypeName() const override { return "TestAttrNode"; }
	static void RegisterLuaType() { KIVOLuaFactoryClass<TestAttrNode>::Get()->FinishRegistration(); }

	bool HandleAttrOp(uint32_t attrID, KIVOAttrOp& attrOp, uint32_t op) override {
		if (!TestAttrNodeAttr::Check(attrID)) return KIVONode::HandleAttrOp(attrID, attrOp, op);
		switch (attrID & ATTR_INDEX_MASK) {
			case ATTR_VALUE:
				mValue = attrOp.Apply<float>(mValue, op, ATTR_READ_WRITE);
				return true;
			case ATTR_READ_ONLY:
				attrOp.Apply<float>(mReadOnly, op, ATTR_FLAG_READ);
				return true;
			case ATTR_VEC:
				mVec = attrOp.Apply<QXMetaVec3D<float>>(mVec, op, ATTR_READ_WRITE);
				return true;
		}
		return false;
	}

	void FillClassTable(KIVOLuaState& state) override {
		KIVONode::FillClassTable(state);
		state.SetField(-1, "ATTR_VALUE", TestAttrNodeAttr::Pack(ATTR_VALUE));
		state.SetField(-1, "ATTR_READ_ONLY", TestAttrNodeAttr::Pack(ATTR_READ_ONLY));
		state.SetField(-1, "ATTR_VEC", TestAttrNodeAttr::Pack(ATTR_VEC));
	}

	void FillInterfaceTable(KIVOLuaState& state) override {
		KIVONode::FillInterfaceTable(state);
		const luaL_Reg methods[] = {
			{"setName", _setName},
			{nullptr, nullptr},
		};
		luaL_register(state, nullptr, methods);
	}

	void OnNodeUpdate() override {
		char text[64];
		snprintf(text, sizeof(text), "%s=%g", mName.c_str(), mValue);
		SimJournal().push_back(text);
	}

	std::string mName = "node";
	float mValue = 0.0f;
	float mReadOnly = 7.0f;
	QXMetaVec3D<float> mVec { 0.0f, 0.0f, 0.0f };

private:
	static int _setName(lua_State* L) {
		KIVOLuaState state(L);
		TestAttrNode* self = KIVOLogMgr::LuaSetup<TestAttrNode>(state, "US");
		if (!self) return 0;
		self->mName = state.ReadValue<const char*>(2, "");
		return 0;
	}
};

// Adds one attribute of its own; the base's ids still reach the base.
class TestDerivedNode : public TestAttrNode {
public:
	enum : uint32_t {
		ATTR_EXTRA,
	};

	TestDerivedNode() { SimpleRTTI<TestAttrNode>(this); }

	KIVOLuaClass* GetLuaClass() override { return KIVOLuaFactoryClass<TestDerivedNode>::Get(); }
	const char* TypeName() const override { return "TestDerivedNode"; }
	static void RegisterLuaType() { KIVOLuaFactoryClass<TestDerivedNode>::Get()->FinishRegistration(); }

	bool HandleAttrOp(uint32_t attrID, KIVOAttrOp& attrOp, uint32_t op) override {
		if (CheckAttrID<TestDerivedNode>(attrID) && (attrID & ATTR_INDEX_MASK) == ATTR_EXTRA) {
			mExtra = attrOp.Apply<float>(mExtra, op, ATTR_READ_WRITE);
			return true;
		}
		return TestAttrNode::HandleAttrOp(attrID, attrOp, op);
	}

	void FillClassTable(KIVOLuaState& state) override {
		TestAttrNode::FillClassTable(state);
		state.SetField(-1, "ATTR_EXTRA", PackAttrID<TestDerivedNode>(ATTR_EXTRA));
	}

	float mExtra = 0.0f;
};

// An action that records its steps and runs a hook in each. It runs until
// stopped: auto-stop is off.
class TestAction : public KIVOAction {
public:
	TestAction() {
		SimpleRTTI<KIVOAction>(this);
		SetAutoStop(false);
	}

	KIVOLuaClass* GetLuaClass() override { return KIVOLuaFactoryClass<TestAction>::Get(); }
	const char* TypeName() const override { return "TestAction"; }
	static void RegisterLuaType() { KIVOLuaFactoryClass<TestAction>::Get()->FinishRegistration(); }

	void OnStarted() override { ++mStarted; }
	void OnStep(float step) override {
		const KIVOActionMgr* actionMgr = KIVOActionMgr::Find();
		mSteps.push_back({ actionMgr ? actionMgr->GetCurrentPass() : 0, step });
		SimJournal().push_back(mName);
		if (mOnStep) mOnStep(*this, step);
	}

	void FillInterfaceTable(KIVOLuaState& state) override {
		KIVOAction::FillInterfaceTable(state);
		const luaL_Reg methods[] = {
			{"setName", _setName},
			{nullptr, nullptr},
		};
		luaL_register(state, nullptr, methods);
	}

	std::string mName = "action";
	int mStarted = 0;
	// (pass, step) of every OnStep
	std::vector<std::pair<uint32_t, float>> mSteps;
	std::function<void(TestAction&, float)> mOnStep;

private:
	static int _setName(lua_State* L) {
		KIVOLuaState state(L);
		TestAction* self = KIVOLogMgr::LuaSetup<TestAction>(state, "US");
		if (!self) return 0;
		self->mName = state.ReadValue<const char*>(2, "");
		return 0;
	}
};

// A context with what the node graph and the action tree need.
class GraphTestContext : public KIVOTestContext {
public:
	GraphTestContext() { SetupSim(); }

	// What the simulation set-up gives these classes, in the current context.
	static void SetupSim() {
		KIVOActionMgr::Affirm();
		KIVONodeMgr::Affirm();
		KIVOAction::RegisterLuaType();
		KIVOActionMgr::RegisterLuaType();
		KIVOScriptNode::RegisterLuaType();
		TestAttrNode::RegisterLuaType();
		TestDerivedNode::RegisterLuaType();
		TestAction::RegisterLuaType();
		SimJournal().clear();
	}

	// One simulation step's worth of the tree and the graph.
	void Step(float step) {
		KIVOActionMgr::Get()->Update(step);
		KIVONodeMgr::Get()->Update();
	}
};

#endif
