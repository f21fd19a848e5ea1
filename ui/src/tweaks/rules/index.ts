export * from './machine-facts';
export * from './eligibility';
export * from './warnings';
export * from './profiles';
export * from './score';
export * from './optimiser-list';
export * from './recommendations';
export * from './unqueue';
