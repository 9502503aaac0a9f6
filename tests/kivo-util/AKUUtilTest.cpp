#include "kivo-util/AKUUtil.h"

#include "kivo-core/KIVOModuleSetup.h"
#include "kivo-core/KIVOTestContext.h"
#include "kivo-util/KIVODataBuffer.h"

#include <gtest/gtest.h>

TEST(UtilSetup, PublishesTheUtilityClassesAndASecondRunChangesNothing) {
	KIVOTestContext context;
	EXPECT_EQ(context.Run("assert(KIVODataBuffer == nil)"), 0);
	AKUUtilSetupContext();
	ASSERT_EQ(context.Run("firstTable = KIVODataBuffer\n"
						  "buffer = KIVODataBuffer.new()\n"
						  "assert(buffer ~= KIVODataBuffer.new())\n"
						  "assert(KIVODataBuffer.getClassName() == 'KIVODataBuffer')"),
		0);
	EXPECT_NE(GlobalObject<KIVODataBuffer>("buffer"), nullptr);

	AKUUtilSetupContext();
	EXPECT_EQ(context.Run("assert(KIVODataBuffer == firstTable)"), 0);
}
