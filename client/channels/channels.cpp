// The Channels tab's component library; its parts live in the sub-folders.
