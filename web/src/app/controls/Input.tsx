import { forwardRef, type InputHTMLAttributes } from 'react';
import { cn } from './cn';

export type InputProps = InputHTMLAttributes<HTMLInputElement>;

export const Input = forwardRef<HTMLInputElement, InputProps>(function Input({ className, ...props }, ref) {
  return (
    <input
      ref={ref}
      data-slot="input"
      className={cn(
        'h-11 w-full rounded-sm border border-border bg-bg px-3 text-sm text-fg tabular-nums',
        'placeholder:text-subtle outline-none focus:border-accent/50 focus:ring-2 focus:ring-accent/30',
        className,
      )}
      {...props}
    />
  );
});
