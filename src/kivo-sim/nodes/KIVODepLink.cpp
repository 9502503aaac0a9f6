/*
 * Derives from both attribute ids whether a link may copy.
 */
#include "kivo-sim/nodes/KIVODepLink.h"

void KIVODepLink::Update() {
	mPullAttr = (mSrcAttrID & ATTR_FLAG_READ) && (mDestAttrID & ATTR_FLAG_WRITE) && mSrcAttrID != NULL_ATTR_ID;
}
