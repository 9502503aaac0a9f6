/*
 * Exercises the environment's values from both sides. Writes go in through the AKUSim calls,
 * SetValue or the script's setValue, and come out as fields of the KIVOEnvironment class table and
 * as calls to the value-changed listener. The tests set the listener before the writes it should
 * hear, then compare captured print output with the expected text.
 */
#include "SimTestContext.h"

#include "kivo-sim/sim/AKUSim.h"
#include "kivo-sim/sim/KIVOEnvironment.h"

#include <gtest/gtest.h>

namespace {

// The table is global so that a chunk run later can read it. Both parts go through tostring
// because concatenating a nil value would raise an error, and a removed key has to be recorded as
// "key=nil".
const char* const kRecordChanges =
	"changes = {}\n"
	"KIVOEnvironment.setListener(KIVOEnvironment.EVENT_VALUE_CHANGED, function(key, value)\n"
	"  changes[#changes + 1] = tostring(key) .. '=' .. tostring(value)\n"
	"end)\n";

} // namespace

TEST(Environment, HostValuesReachScriptsAndEveryWriteReachesTheListener) {
	SimTestContext context;
	context.Run(kRecordChanges);
	AKUSimSetScreenSize(320, 480);
	// The same value is written twice on purpose: the listener hears each write, not just a change
	// of value, so screenDpi=163 is expected twice.
	AKUSimSetScreenDpi(163);
	AKUSimSetScreenDpi(163);
	// A null string arrives in Lua as nil, which the listener records as appID=nil.
	KIVOEnvironment::Get()->SetValue<const char*>("appID", nullptr);
	KIVOEnvironment::Get()->SetValue<bool>("isBeta", true);
	// 2.5 is exact as a float, so it prints as 2.5 once widened to Lua's double; 0.1f would print
	// extra digits.
	KIVOEnvironment::Get()->SetValue<float>("scale", 2.5f);
	EXPECT_EQ(context.RunCaptured(
				  "print(KIVOEnvironment.horizontalResolution, KIVOEnvironment.verticalResolution,\n"
				  "  KIVOEnvironment.screenDpi, KIVOEnvironment.isBeta, KIVOEnvironment.scale)\n"
				  "print(table.concat(changes, ' '))\n"),
		"320\t480\t163\ttrue\t2.5\n"
		"horizontalResolution=320 verticalResolution=480 screenDpi=163 screenDpi=163 appID=nil isBeta=true scale=2.5\n");
}

TEST(Environment, ScriptWrites) {
	SimTestContext context;
	context.Run(kRecordChanges);
	// rawget skips any metatable, so nil means that the key itself is absent. setValue is kept in
	// a local because the write replaces the class table's own field with a string. The number key
	// leaves no entry between gone=nil and setValue=replaced.
	EXPECT_EQ(context.RunCaptured(
				  // nil removes the key, and is still heard
				  "KIVOEnvironment.setValue('gone', 1)\n"
				  "KIVOEnvironment.setValue('gone')\n"
				  "print(rawget(KIVOEnvironment, 'gone'))\n"
				  // a number key is no key: nothing stored, nothing heard
				  "KIVOEnvironment.setValue(7, 'x')\n"
				  "print(rawget(KIVOEnvironment, 7))\n"
				  // a value may replace a class function
				  "local setValue = KIVOEnvironment.setValue\n"
				  "setValue('setValue', 'replaced')\n"
				  "print(KIVOEnvironment.setValue)\n"
				  "print(table.concat(changes, ' '))\n"),
		"nil\nnil\nreplaced\ngone=1 gone=nil setValue=replaced\n");
}

TEST(Environment, AListenerErrorIsReportedAndTheValueStands) {
	SimTestContext context;
	const std::string output = context.RunCaptured(
		"KIVOEnvironment.setListener(0, function() error('listener failed') end)\n"
		"KIVOEnvironment.setValue('key', 'value')\n"
		"print(KIVOEnvironment.key)\n");
	EXPECT_NE(output.find("listener failed"), std::string::npos) << output;
	// The newlines on both sides require "value" to be a line of its own after the error report,
	// so the script went on past the failing listener and the value was stored.
	EXPECT_NE(output.find("\nvalue\n"), std::string::npos) << output;
}

TEST(Environment, AMetamethodOnTheClassTableCannotStopAHostWrite) {
	SimTestContext context;
	// Lua calls __newindex when a plain assignment adds a key that the table lacks, so a write
	// taking that path would raise the error. Reading 96 back shows that the host's write does
	// not.
	context.Run("setmetatable(KIVOEnvironment, { __newindex = function() error('no writes') end })");
	AKUSimSetScreenDpi(96);
	EXPECT_EQ(context.RunCaptured("print(KIVOEnvironment.screenDpi)"), "96\n");
}

TEST(Environment, ListenerIdWithOrWithoutTheClassTable) {
	SimTestContext context;
	// A colon call puts the class table ahead of the id and a dot call does not, so the id has to
	// be found at either position.
	EXPECT_EQ(context.RunCaptured(
				  "local function listener() end\n"
				  "KIVOEnvironment.setListener(0, listener)\n"
				  "print(KIVOEnvironment:getListener(0) == listener, KIVOEnvironment.getListener(0) == listener)\n"),
		"true\ttrue\n");
}

TEST(Environment, UtilityFunctions) {
	SimTestContext context;
	// The values differ from run to run or by machine, so only their form is checked. 36
	// characters are 32 hex digits and 4 hyphens, and the literal 4 opening the third group is the
	// version digit of a random GUID. The pattern doesn't fix the group lengths, which is why the
	// length is checked too.
	EXPECT_EQ(context.RunCaptured(
				  "local a, b = KIVOEnvironment.generateGUID(), KIVOEnvironment.generateGUID()\n"
				  "print(a ~= b, #a, a:match('^%x+%-%x+%-4%x+%-%x+%-%x+$') ~= nil)\n"
				  "print(KIVOEnvironment.getMACAddress():match('^[0-9A-F]+$') ~= nil, #KIVOEnvironment.getMACAddress())\n"
				  "print(KIVOEnvironment.OS_BRAND_LINUX, KIVOEnvironment.CONNECTION_TYPE_WWAN)\n"),
		"true\t36\ttrue\ntrue\t12\nLinux\t2\n");
}
