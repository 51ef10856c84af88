import { clsx, type ClassValue } from 'clsx';
import { twMerge } from 'tailwind-merge';

// Class list composition: later classes (the caller's) win over conflicting defaults.
export function cn(...inputs: ClassValue[]): string {
  return twMerge(clsx(inputs));
}
