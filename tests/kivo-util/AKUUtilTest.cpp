/*
 * Runs the utility setup twice in one context, checking that the first run publishes the Lua
 * classes and the file system singleton and that the second keeps both identities.
 */
#include "kivo-util/AKUUtil.h"

#include "kivo-core/KIVOTestContext.h"
#include "kivo-util/KIVODataBuffer.h"
#include "kivo-util/KIVOFileSystem.h"

#include <gtest/gtest.h>

TEST(UtilSetup, PublishesTheUtilityClassesAndASecondRunChangesNothing) {
	KIVOTestContext context;
	// Without this check and the next, the later ones could pass on classes the bare context
	// already had.
	EXPECT_EQ(context.Run("assert(KIVODataBuffer == nil)"), 0);
	EXPECT_EQ(KIVOFileSystem::Find(), nullptr);
	AKUUtilSetupContext();
	// the file system singleton is made by its registration
	KIVOFileSystem* fileSystem = KIVOFileSystem::Find();
	EXPECT_NE(fileSystem, nullptr);
	// The global firstTable outlives this chunk, so the comparison after the second setup can tell
	// a replaced class table.
	ASSERT_EQ(context.Run("firstTable = KIVODataBuffer\n"
						  "buffer = KIVODataBuffer.new()\n"
						  "assert(buffer ~= KIVODataBuffer.new())\n"
						  "assert(KIVODataBuffer.getClassName() == 'KIVODataBuffer')"),
		0);
	EXPECT_NE(GlobalObject<KIVODataBuffer>("buffer"), nullptr);

	AKUUtilSetupContext();
	EXPECT_EQ(context.Run("assert(KIVODataBuffer == firstTable)"), 0);
	EXPECT_EQ(KIVOFileSystem::Find(), fileSystem);
	EXPECT_EQ(context.Run("assert(KIVOFileSystem.getClassName() == 'KIVOFileSystem')"), 0);
}
